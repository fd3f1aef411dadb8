// Certificates, keys and files made by the openssl tool once per test run, and small file helpers.
#pragma once

#include <string>
#include <vector>

namespace signing_test {

struct Fixtures {
    std::string dir;
    std::string caPem;
    std::string signerPem, signerDer, signerBase64, signerUtf16, bundleDer, bundlePem;
    std::string otherDer; // a certificate of another key
    std::string strongPvk, weakPvk, plainPvk;
    std::string tsaKeyPem, tsaCertPem;
    std::string password = "correct horse";
    bool ok = false;
};

// Made on first use; `ok` false when the openssl tool failed.
Fixtures const& fixtures();

std::vector<unsigned char> readFile(std::string const& path);
void writeFile(std::string const& path, std::vector<unsigned char> const& bytes);
// Runs a shell command; its exit status.
int run(std::string const& command);
// A command's standard output.
std::string output(std::string const& command);

} // namespace signing_test
