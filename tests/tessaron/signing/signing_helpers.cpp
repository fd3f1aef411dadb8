// The openssl-made fixtures of the signing tests.
#include "signing_fixtures.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace signing_test {

int run(std::string const& command)
{
    // The parentheses put the whole command in a subshell, so the redirection silences each part
    // of an && chain and not just the last one.
    int status = std::system(("( " + command + " ) >/dev/null 2>&1").c_str());
    // A shell ended by a signal gives -1, so callers that compare with 0 see a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string output(std::string const& command)
{
    std::string out;
    // Error text is merged into the result. When the pipe cannot be opened the result is empty.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
    return out;
}

std::vector<unsigned char> readFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector. Stream buffer iterators take the bytes
    // raw, without skipping white space.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(std::string const& path, std::vector<unsigned char> const& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {

Fixtures make()
{
    Fixtures f;
    char tmpl[] = "/tmp/orvanta-signing-XXXXXX";
    // mkdtemp writes the final name into the array, which must therefore be writable. On failure
    // `dir` stays empty and `ok` false.
    if (!mkdtemp(tmpl)) return f;
    f.dir = tmpl;
    std::string d = f.dir + "/";
    auto p = [&](char const* name) { return d + name; };
    f.caPem = p("ca.pem");
    f.signerPem = p("signer.pem");
    f.signerDer = p("signer.der");
    f.signerBase64 = p("signer.b64");
    f.signerUtf16 = p("signer.u16");
    f.bundleDer = p("bundle.spc");
    f.bundlePem = p("bundle.p7b");
    f.otherDer = p("other.der");
    f.strongPvk = p("strong.pvk");
    f.weakPvk = p("weak.pvk");
    f.plainPvk = p("plain.pvk");
    f.tsaKeyPem = p("tsa.key");
    f.tsaCertPem = p("tsa.pem");
    // PVK encryption uses RC4, which OpenSSL 3 keeps in the legacy provider. Naming one provider
    // stops the automatic loading of the default one, so both are named.
    std::string legacy = " -provider legacy -provider default";
    // The single quotes keep the space in the password inside one shell argument.
    std::string pass = " -passout 'pass:" + f.password + "'";
    // Order matters: the CA comes first because its key signs the signer, time-stamp and TLS
    // certificates, and each conversion reads a file from an earlier step.
    char const* steps[] = {
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -subj '/CN=Test CA' "
        "-addext 'basicConstraints=critical,CA:TRUE' -addext 'keyUsage=critical,keyCertSign,cRLSign'",
        "openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj '/CN=Test Signer'",
        "printf 'extendedKeyUsage=codeSigning,1.3.6.1.4.1.311.2.1.21\\nkeyUsage=digitalSignature\\n' > signer.ext",
        "openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -set_serial 4660 -out signer.pem -days 3650 "
        "-extfile signer.ext",
        "openssl x509 -in signer.pem -outform DER -out signer.der",
        "base64 -w 64 signer.der > signer.b64",
        "iconv -f ASCII -t UTF-16BE signer.b64 > signer.u16",
        "openssl crl2pkcs7 -nocrl -certfile ca.pem -certfile signer.pem -outform DER -out bundle.spc",
        "openssl crl2pkcs7 -nocrl -certfile signer.pem -out bundle.p7b",
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 3650 -subj '/CN=Other'",
        "openssl x509 -in other.pem -outform DER -out other.der",
        "printf 'extendedKeyUsage=critical,timeStamping\\nkeyUsage=digitalSignature\\n' > tsa.ext",
        "openssl req -newkey rsa:2048 -nodes -keyout tsa.key -out tsa.csr -subj '/CN=Test Time Stamps'",
        "openssl x509 -req -in tsa.csr -CA ca.pem -CAkey ca.key -set_serial 22136 -out tsa.pem -days 3650 "
        "-extfile tsa.ext",
        "printf 'subjectAltName=IP:127.0.0.1\\nextendedKeyUsage=serverAuth\\n' > tls.ext",
        "openssl req -newkey rsa:2048 -nodes -keyout tls.key -out tls.csr -subj '/CN=127.0.0.1'",
        "openssl x509 -req -in tls.csr -CA ca.pem -CAkey ca.key -set_serial 30583 -out tls.pem -days 3650 "
        "-extfile tls.ext",
    };
    // Each step has a shell of its own, so the change of folder is repeated. The first failure
    // returns with `ok` still false, but `dir` is already set, so the folder still gets removed.
    for (char const* s : steps)
        if (run("cd '" + f.dir + "' && " + s) != 0) return f;
    // The three files hold the same signer key; only the two encrypted ones need the password and
    // the legacy provider.
    if (run("cd '" + f.dir + "' && openssl rsa -in signer.key -outform PVK -out strong.pvk" + pass + legacy) ||
        run("cd '" + f.dir + "' && openssl rsa -in signer.key -outform PVK -pvk-weak -out weak.pvk" + pass + legacy) ||
        run("cd '" + f.dir + "' && openssl rsa -in signer.key -outform PVK -pvk-none -out plain.pvk"))
        return f;
    f.ok = true;
    return f;
}

} // namespace

// Removes the fixture folder when the test program ends.
struct Made {
    Fixtures f = make();
    ~Made()
    {
        if (!f.dir.empty()) run("rm -rf '" + f.dir + "'");
    }
};

Fixtures const& fixtures()
{
    // Built once, on the first call, and destroyed at program exit, so the returned reference and
    // the files stay valid for all tests.
    static Made const made;
    return made.f;
}

} // namespace signing_test
