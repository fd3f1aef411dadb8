// Undoable edits of a font's feature code (the whole code, its prefix, all feature blocks or one
// block) and of its glyphs' stored tags.
#pragma once

#include "model/object/ovcommand.h"
#include "model/font/ovpackage.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <string>

class commSetFeaturesTextImpl : public CommandImpl {
public:
    commSetFeaturesTextImpl(const ovObject& font, const QString& tag, const QString& newTag, const std::string& oldText,
                            const std::string& newText);
    void redo() override;
    void undo() override;

    ovPackage font;
    std::string oldText;
    std::string newText;
    QString tag;
    QString newTag;

private:
    void apply(const QString& from, const QString& to, const std::string& text);
};

class commSetFeaturesText : public ovCommand {
public:
    // The whole feature code.
    commSetFeaturesText(const ovObject& font, const std::string& oldText, const std::string& newText);
    // One part: "PREFIX", "FEATURES" or a feature's tag; an empty new tag is read from the new text.
    commSetFeaturesText(const ovObject& font, const QString& tag, const QString& newTag, const std::string& oldText,
                        const std::string& newText);
    QString tag() const;
    // The feature tag a block of feature code declares, else the fallback.
    static QString get_tag(const QString& code, const QString& fallback);
};

// Stored tags of the font's glyphs, by tag, without virtual tags.
QMap<QString, QStringList> collectGlyphTags(const ovPackage& font);
// With replace, each named glyph's tags become exactly those the map gives it; otherwise they are added.
void setGlyphTags(const ovPackage& font, const QMap<QString, QStringList>& tags, bool replace);

class commSetTagsImpl : public CommandImpl {
public:
    commSetTagsImpl(const ovObject& font, const QMap<QString, QStringList>& tags, bool replace);
    void redo() override;
    void undo() override;

    ovPackage font;
    QMap<QString, QStringList> oldTags;
    QMap<QString, QStringList> newTags;
    bool replace = false;
    // Glyphs the new map names that had no stored tags: undo empties them again.
    QSet<QString> untagged;
};

class commSetTags : public ovCommand {
public:
    commSetTags(const ovObject& font, const QMap<QString, QStringList>& tags, bool replace);
};
