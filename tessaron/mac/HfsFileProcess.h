// The decoding behind mac::HfsFile: AppleSingle and AppleDouble, MacBinary and BinHex 4.0.
#pragma once

#include "tessaron/mac/MacStream.h"

#include <cstdint>
#include <istream>
#include <string>

namespace mac {

class HfsFileProcess {
public:
    MacStream stream; // its input is the stream being decoded
    std::string fileType;
    std::string fileCreator;
    std::string fileName; // as a MacBinary header gives it
    std::string resourceFork;
    std::string dataFork;

    void init();
    bool validate(char const* path, char const* resourcePath);
    // Throws mac::Exception where the file is of a known form that cannot be read.
    bool go(char const* path, char const* resourcePath);

    // Each code that is not zero becomes its four characters.
    void setTypeCreator(uint32_t type, uint32_t creator);
    bool loadApple(std::istream* in, std::string const& dataPath, unsigned dataSize);
    bool validateMacBin(std::istream* in, unsigned size);
    bool loadMacBin(std::istream* in, unsigned size);
    bool validateBinHex(std::istream* in, unsigned size);
    bool loadBinHex(std::istream* in, unsigned size);

    bool find_header();
    int getq_raw();
    int getq();
    int getq_nocrc();
    long get2q();
    long get4q();
    // Appends n bytes; -1 when the data ends first.
    int getqbuf(std::string& out, uint32_t n);
    int get6bits();
    void comp_q_crc(unsigned byte);

private:
    int32_t repeats_ = 0;
    int32_t last_ = 0;
    int finalGroup_ = 0; // bytes of the last group of four characters; 0 while not at the end
    bool ended_ = false;
    unsigned char buffer_[3] = {0, 0, 0};
    int bufferLength_ = 0;
    int bufferPos_ = 0;
    uint32_t crc_ = 0;

    void resetDecoder();
    // The stored check value that follows a section, compared with the section's CRC.
    void checkCrc();
    bool macBinHeader(std::istream* in, unsigned size, uint32_t& dataLength, uint32_t& resourceLength);
};

} // namespace mac
