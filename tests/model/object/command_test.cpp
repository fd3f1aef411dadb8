// The command base, compound commands and the command that does nothing.
#include "model/object/ovcommand.h"

#include "model/histtoy.h"
#include "model/model_test_helpers.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// Child command that answers updateAutoGlyphs with a fixed value and logs the indexes handed to
// checkInitHistoryState, which shows what a compound asks of its children and passes on to them.
class Flagged : public CommandImpl {
public:
    explicit Flagged(bool autoGlyphs, const QList<ovObject>& objs = {}) : autoGlyphs(autoGlyphs) { objects = objs; }
    bool updateAutoGlyphs() override { return autoGlyphs; }
    void checkInitHistoryState(unsigned int index) override { initIndexes << index; }
    bool autoGlyphs;
    QList<unsigned> initIndexes;
};

QByteArray bytesOf(const ovObject& log) { return QByteArray(logOf(log)->lines.join('|').toUtf8()); }

TEST(Commands, CompoundUndoesInReverseAndRedoesInOrder)
{
    PushCommand::broken = 0;
    PushCommand::trace.clear();
    ovObject log(new LogImpl);
    ovCommands all({pushCommand(log, "A"), pushCommand(log, "B"), pushCommand(log, "C")}, 1);
    EXPECT_EQ(all.commandFlags(), 1u);
    const QByteArray start = bytesOf(log);
    all.redo();
    const QByteArray once = bytesOf(log);
    all.undo();
    // Undo has to run from C back to A, since each undo expects the log as its own redo left it.
    // Comparing the log's bytes catches a wrong result, the trace further down a wrong order.
    EXPECT_EQ(bytesOf(log), start);
    all.redo();
    EXPECT_EQ(bytesOf(log), once);
    EXPECT_EQ(PushCommand::trace,
              (QStringList{"redo A", "redo B", "redo C", "undo C", "undo B", "undo A", "redo A", "redo B", "redo C"}));
    EXPECT_EQ(PushCommand::broken, 0);
}

TEST(Commands, EmptyCompoundAndNoAction)
{
    ovCommands none({}, 0);
    none.redo();
    none.undo();
    // With no children there is none to answer true, so the compound answers false.
    EXPECT_FALSE(none.updateAutoGlyphs());
    EXPECT_TRUE(none.objects().isEmpty());
    commNoAction nothing;
    for (int i = 0; i < 3; ++i) {
        nothing.redo();
        nothing.undo();
    }
    EXPECT_FALSE(nothing.updateAutoGlyphs());
    EXPECT_EQ(nothing.type(), 0);
    EXPECT_TRUE(ovCommand().objects().isEmpty());
}

TEST(Commands, CompoundAsksItsChildrenAndSkipsNullOnes)
{
    ovObject x = makeToy("x"), y = makeToy("y");
    auto* deletion = new Flagged(true, {x});
    auto* kerning = new Flagged(false, {y, x});
    ovCommand del(deletion), kern(kerning);
    // One child that answers true is enough, whether it comes first or last; a null child counts
    // as a no.
    EXPECT_TRUE(ovCommands({del, kern}, 0).updateAutoGlyphs());
    EXPECT_TRUE(ovCommands({kern, del}, 0).updateAutoGlyphs());
    EXPECT_FALSE(ovCommands({kern, ovCommand()}, 0).updateAutoGlyphs());
    ovCommands both({del, ovCommand(), kern}, 0);
    // The children's objects are joined in child order and duplicates stay: x from del, then y and
    // x from kern.
    EXPECT_EQ(both.objects(), (QList<ovObject>{x, y, x}));
    both.redo();
    both.undo();
    HistObjectImpl::cast(both)->checkInitHistoryState(4);
    EXPECT_EQ(deletion->initIndexes, QList<unsigned>{4});
    EXPECT_EQ(kerning->initIndexes, QList<unsigned>{4});
    // The compound's list is fixed when it is made.
    kerning->objects << y;
    // Kerning now holds three objects, so a list gathered on demand would have four entries here.
    EXPECT_EQ(both.objects().size(), 3);
}

} // namespace
