// Reads arbitrary bytes the ways the signer reads outside data: as a certificate and as a PKCS#7
// bundle (DER, base64, UTF-16 base64), and as a time-stamp answer. The first byte picks the way.
#include "tessaron/signing/SignedData.h"
#include "tessaron/signing/timestamp.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace dsig;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 1 || size > (1 << 20)) return 0;
    int way = data[0] % 7;
    std::vector<unsigned char> bytes(data + 1, data + size);
    if (way == 6) {
        std::string text(bytes.begin(), bytes.end());
        bytes = mimeDecodeText(text);
    }
    MemoryStream ms(bytes.data(), static_cast<int>(bytes.size()));
    std::unique_ptr<InputStream> text;
    InputStream* source = &ms;
    if (way == 2 || way == 3) text.reset(new Base64InStream(&ms));
    if (way == 4 || way == 5) text.reset(new UniBase64InStream(&ms));
    if (text) source = text.get();
    try {
        BER_decoder d(source);
        d.init();
        if (way == 0 || way == 2 || way == 4) {
            PKCS7_certificate cert;
            if (cert.decode(d)) encodeToBytes(cert);
        } else {
            PKCS7_SignedData message;
            if (message.decode(d) && message.contentInfo) {
                bool encodable = true;
                for (auto& s : message.signerInfos)
                    if (s->get_type() != fourcc('P', '7', 'E', 'S')) encodable = false;
                if (encodable) encodeToBytes(message);
            }
        }
    } catch (error const&) {
    } catch (int) {
    }
    return 0;
}
