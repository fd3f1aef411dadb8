/*
 * Checks the model from outside: runs a Python script, parses a font file into a new package, and
 * writes a package to an OpenType file that either of the others can take as input.
 */
#include "command_fixture.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Writer.h"

#include <QProcess>

#include <fstream>
#include <sstream>

namespace commtest {

QByteArray python(const QStringList& args, int* code)
{
    QProcess p;
    // Merging the channels puts a script's traceback into the returned text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ORVANTA_PYTHON), args);
    p.waitForFinished(120000);
    *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAll();
}

std::unique_ptr<ts::Package> readFont(const char* path)
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*package, &is, 0, 0);
    ot::Parser::Settings s;
    s.featuresDecompile = true;
    // The unique_ptr frees the half-filled package when either step fails.
    if (!parser.validate() || !parser.go(s))
        return nullptr;
    return package;
}

bool exportFont(ovPackage& font, ts::Package& package, const QString& file)
{
    // The application's data is written back before the glyphs are marked modified and the writer
    // reads them.
    font.prepareTessaronData(false);
    for (ts::Glyph* g : package.font->glyphs)
        g->modified(ts::dtTessaron);
    // Writing to memory first means a failed export leaves the target file untouched.
    std::stringstream out;
    ot::Writer w(package, &out);
    ot::Writer::Settings s;
    s.glyphNames = 1;
    if (!w.go(s, false))
        return false;
    std::ofstream os(file.toStdString(), std::ios::binary);
    os << out.str();
    return bool(os);
}

} // namespace commtest
