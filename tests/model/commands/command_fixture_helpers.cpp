/*
 * Builds the small two-master font that the command tests edit and turns its state into bytes that
 * can be compared. The CommandFont constructor sets up the model, installs the notices, then adds
 * glyphs, masters, kerning, feature code and history in that order, as later parts refer to
 * earlier ones. Both undo checks rest on fontBytes: they take snapshots around each command and
 * compare them, while kerningText only feeds their failure messages. The set-up touches
 * process-wide state, which the destructor takes down again.
 */
#include "command_fixture.h"

#include "model/object/ovhistorystack.h"
#include "model/object/ovmodel.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"
#include "model/storage/storageinfo.h"
#include "model/object/storageinfokeeper.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

#include <mutex>

namespace commtest {

void initModel()
{
    // Each CommandFont calls this, and the flag keeps the second and later ones from registering
    // the types and the factory again.
    static std::once_flag once;
    std::call_once(once, [] {
        TagTypes::init();
        ovObjectFactory::registerModelTypes();
        ovModel::instance()->registerObjectFactory(new ovObjectFactory);
    });
}

// Names become ids through the same table the constructor uses for group members, so a glyph in a
// group and in a pair has one id. The mode tells a glyph from a group.
ts::KerningObject glyphSide(const char* name) { return ts::KerningObject(ts::glyphMode, otl::_names.id(name)); }
ts::KerningObject groupSide(const char* name) { return ts::KerningObject(ts::groupMode, otl::_names.id(name)); }
ts::KerningObjectPair pair(const ts::KerningObject& left, const ts::KerningObject& right)
{
    return ts::KerningObjectPair(left, right);
}

namespace {

QString side(const ts::KerningObject& o)
{
    // The @ keeps a group apart from a glyph of the same name, as in "@A_left V".
    return (o.isGroup() ? QStringLiteral("@") : QString()) + QString::fromStdString(o.name());
}

QString pairText(const ts::KerningObjectPair& p) { return side(p.left) + QLatin1Char(' ') + side(p.right); }

} // namespace

void RecordingNotices::noticeKerningChanged(unsigned int, const ts::KerningObjectPair* p, double value)
{
    // A null pair stands for the whole kerning. With a pair the entry reads like "changed @A_left
    // V -80".
    log << (p ? QStringLiteral("changed %1 %2").arg(pairText(*p)).arg(value) : QStringLiteral("changed all"));
}

void RecordingNotices::noticeKerningDeleted(unsigned int, const ts::KerningObjectPair& p)
{
    log << QStringLiteral("deleted ") + pairText(p);
}

void RecordingNotices::noticeKerningPairsChanged(unsigned int, const ts::KerningIDPairs& pairs)
{
    log << QStringLiteral("pairs %1").arg(pairs.size());
}

CommandFont::CommandFont()
{
    initModel();
    ovGlyph::initStaticData();
    ovNotices::install(&notices);
    font = ovPackage::createInstance();
    ts::Package* p = font.tsPackage();
    impl = packageImplOf(font);
    p->style->metrics.upm = 1000;
    // Code 0 means no codepoint, so .notdef keeps an empty unicodes list.
    const std::pair<const char*, unsigned> glyphs[] = {{".notdef", 0}, {"A", 0x41},      {"V", 0x56},
                                                       {"T", 0x54},     {"o", 0x6F},      {"Aacute", 0xC1},
                                                       {"period", 0x2E}};
    for (const auto& [name, code] : glyphs) {
        auto* g = new ts::Glyph(name);
        if (code)
            g->unicodes.push_back(code);
        g->advanceWidth = 500;
        font.addGlyph(g);
    }
    impl->masters.clear();
    impl->masters << PackageMaster(QStringLiteral("Regular")) << PackageMaster(QStringLiteral("Bold"));
    impl->currentMasterName = QStringLiteral("Regular");
    // The master list has just been replaced, so a current master cached before that must not be
    // used again.
    impl->currentMasterCache = nullptr;
    for (const char* m : {"Regular", "Bold"}) {
        // Bold gets twice Regular's values, -160, -40 and -120 against -80, -20 and -60, so an
        // edit that lands in the wrong master shows up in the bytes.
        const double scale = QByteArray(m) == "Bold" ? 2 : 1;
        ts::Kerning& k = kerning(m);
        k.addGroup("A_left", std::set<unsigned>{otl::_names.id("A"), otl::_names.id("Aacute")}, ts::KerningLeft);
        k.setKerningValue(groupSide("A_left"), glyphSide("V"), -80 * scale, false);
        // The exception: Aacute kerns less against V than its group.
        k.setKerningValue(glyphSide("Aacute"), glyphSide("V"), -20 * scale, false);
        k.setKerningValue(glyphSide("T"), glyphSide("o"), -60 * scale, false);
        k.setMark(pair(glyphSide("T"), glyphSide("o")), 3);
        // Exceptions follow from groups and pairs together, so this comes after both are in place.
        k.rebuildExceptionsData();
    }
    p->font->getLayoutFea()->setFeaText("feature liga {\n  sub V A by T;\n} liga;\n");
    p->font->rebuildMaps();
    p->font->updateKerningInfo(&kerning("Regular"));
    // The stack is attached after the content, which was set directly and not by commands, so the
    // filled font is the state that undo leads back to.
    font.setHistoryStack(ovHistoryStack(font));
    StorageInfoKeeper::instance()->setActiveHistoryStorages(font.tsId());
}

CommandFont::~CommandFont()
{
    // The storages are found by the package's id, so they go before release(). The handle is then
    // emptied before the static glyph data is destroyed.
    StorageInfoKeeper::instance()->clearStorages(font.tsId());
    ovNotices::uninstall(&notices);
    font.release();
    font = ovPackage();
    ovGlyph::destroyStaticData();
    ovGlyph::clearUpdateTsGlyphs();
}

// The name must be that of an existing master, because the result is dereferenced unchecked.
PackageMaster& CommandFont::master(const char* name) { return *impl->findMaster(QString::fromUtf8(name)); }

ovGlyph CommandFont::glyph(const char* name) const { return font.findName(QString::fromUtf8(name), false); }

ts::Font* CommandFont::tsFont() const { return font.tsPackage()->font; }

QByteArray fontBytes(const CommandFont& f)
{
    QByteArray out;
    StorageInfo storage(3);
    {
        // The writer holds a pointer to out, and this scope ends it before plain text is appended
        // to the same array.
        BlockWriterYKC w(&out, &storage, nullptr);
        w.dictCreate(11);
        f.impl->writeDataBlock(w);
        w.dictClose();
        for (const PackageMaster& m : f.impl->masters) {
            w.dictCreate(12);
            w.appendValue(1, m.name, QString());
            f.impl->writeKerningInfo(w, &m.kerning, &storage);
            w.dictClose();
        }
    }
    // Marks and exceptions are not all in the blocks.
    for (const PackageMaster& m : f.impl->masters) {
        // The pair T o gives "|mark", its two ids and 3. For exceptions the length of the list is
        // written, not its entries.
        for (const auto& [p, mark] : m.kerning.marks)
            out += "|mark " + QByteArray::number(p.left.id) + " " + QByteArray::number(p.right.id) + " " +
                   QByteArray::number(mark);
        for (const auto& [p, list] : m.kerning.exceptions)
            out += "|exc " + QByteArray::number(p.left.id) + " " + QByteArray::number(p.right.id) + " " +
                   QByteArray::number(int(list.size()));
    }
    // Names in list order make a changed glyph order visible.
    for (const ts::Glyph* g : f.tsFont()->glyphs)
        out += "|" + QByteArray::fromStdString(g->name);
    return out;
}

std::string kerningText(const CommandFont& f)
{
    std::string out;
    for (const PackageMaster& m : f.impl->masters) {
        out += m.name.toStdString() + ":";
        // The cast drops fractions, so -20.5 prints as -20; equality is judged on the bytes, not
        // on this text.
        for (const auto& [p, v] : m.kerning.pairs)
            out += " " + pairText(p).toStdString() + "=" + std::to_string(int(v));
        for (const ts::KerningGlyphGroup& g : m.kerning.groups)
            out += " @" + g.name() + "(" + std::to_string(g.glyphSet.size()) + ")";
        out += "\n";
    }
    return out;
}

QByteArray expectUndoRestores(const CommandFont& f, const ovCommand& command)
{
    const QByteArray before = fontBytes(f);
    // Taken now because the font no longer shows its old kerning when a check fails.
    const std::string beforeText = kerningText(f);
    command.redo();
    const QByteArray once = fontBytes(f);
    command.undo();
    EXPECT_TRUE(fontBytes(f) == before) << "undo does not restore the font:\n" << beforeText << kerningText(f);
    // The second round catches a command that uses up or overwrites its saved data the first time.
    // The checks don't stop the test, so the command still ends undone.
    command.redo();
    EXPECT_TRUE(fontBytes(f) == once) << "redo after undo differs from the first redo";
    command.undo();
    EXPECT_TRUE(fontBytes(f) == before) << "the second undo does not restore the font:\n" << beforeText << kerningText(f);
    return once;
}

void expectHistoryReplays(CommandFont& f, const QList<std::function<ovCommand()>>& commands)
{
    HistoryControllerImpl* c = HistoryControllerImpl::instance();
    struct Workspace : HistoryWorkspace {
        ovPackage current;
        ovPackage currentPackage() override { return current; }
        QList<ovPackage> packages() override { return {current}; }
    } workspace;
    workspace.current = f.font;
    // The controller is given the address of a local object, so it must be reset before this
    // function returns.
    c->setWorkspace(&workspace);
    c->_workspace_initialized();
    ovHistoryStack stack(f.font.historyStack());
    stack.updateStack();
    // Index first + i belongs to states[i]. With two commands there are three states: undo visits
    // 1 and 0, redo visits 1 and 2.
    const unsigned int first = c->historyCounter();
    QList<QByteArray> states{fontBytes(f)};
    for (const auto& make : commands) {
        // make() runs here, not earlier, so that each command is built from the font as the
        // previous one left it.
        c->_execute_object_command(QStringLiteral("Edit"), f.font.kerningContainer(), make());
        stack.updateStack();
        // A command without effect would pass every replay check below, so it is reported here.
        EXPECT_NE(fontBytes(f), states.back()) << "step " << states.size() << " changed nothing";
        states << fontBytes(f);
    }
    for (int i = commands.size() - 1; i >= 0; --i) {
        c->setHistoryIndex(first + unsigned(i), f.font);
        stack.updateStack();
        EXPECT_TRUE(fontBytes(f) == states[i]) << "undone to step " << i << "\n" << kerningText(f);
    }
    for (int i = 1; i <= commands.size(); ++i) {
        c->setHistoryIndex(first + unsigned(i), f.font);
        stack.updateStack();
        EXPECT_TRUE(fontBytes(f) == states[i]) << "redone to step " << i << "\n" << kerningText(f);
    }
    c->setWorkspace(nullptr);
}

} // namespace commtest
