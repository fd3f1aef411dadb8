// Type 1 font programs compiled into the bytes of a CFF table.
#pragma once

#include <istream>
#include <memory>
#include <string>

class CffBuilderImpl;

class CffBuilder {
public:
    CffBuilder();
    ~CffBuilder();
    CffBuilder(CffBuilder const&) = delete;
    CffBuilder& operator=(CffBuilder const&) = delete;

    // The CFF bytes of the Type 1 program `input` holds; empty when it holds no font. Bit 0 of
    // `flags` asks for subroutines (the CFF writer makes none, so it has no effect). A font program
    // that cannot be read logs its error and throws the int 1.
    std::string compile(unsigned flags, std::istream* input);

private:
    std::unique_ptr<CffBuilderImpl> impl_;
};

class CffBuilderImpl {
public:
    virtual ~CffBuilderImpl() = default;

    // Errors (2) and fatal errors (3) go to the error log; notes and warnings nowhere. False stops
    // the compile.
    virtual bool messageFunction(std::string const& text, int severity);
    [[noreturn]] virtual void fatal();

    std::string compile(unsigned flags, std::istream* input);
};
