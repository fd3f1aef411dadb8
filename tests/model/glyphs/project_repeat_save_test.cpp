// Saving a font twice without touching it writes the same file twice: a save must not settle
// state that only the next save writes. A variable font opened from font data names no current
// master until one is asked for, and a save asked for one after writing the empty name.
#include "project_file_helpers.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace projecttest;

namespace {

const char* const kVariable = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";

TEST(ProjectRepeatSave, AnUntouchedVariableFontSavesTheSameBytesTwice)
{
    if (!QFileInfo::exists(QString::fromLatin1(kVariable)))
        GTEST_SKIP() << "fonts-inter-variable is not installed";
    initStorage();
    const struct {
        ovBlockPackageWriter::Format format;
        const char* suffix;
    } forms[] = {{ovBlockPackageWriter::Binary, "ykc"}, {ovBlockPackageWriter::Json, "ykj"}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.suffix);
        OpenedFont font;
        ASSERT_TRUE(openFont(kVariable, font));
        ASSERT_GT(font.handle.mastersCount(), 1);
        const QString dir = freshDir("repeat_save");
        const QString first = dir + "/first." + form.suffix, second = dir + "/second." + form.suffix;
        QString why;
        ASSERT_TRUE(save(font.handle, first, form.format, nullptr, &why)) << why.toStdString();
        ASSERT_TRUE(save(font.handle, second, form.format, nullptr, &why)) << why.toStdString();
        const QByteArray a = readAll(first), b = readAll(second);
        ASSERT_FALSE(a.isEmpty());
        EXPECT_TRUE(a == b) << "sizes " << a.size() << " and " << b.size();
    }
}

} // namespace
