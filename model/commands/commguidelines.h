// Undoable edits of what hosts guidelines: one guideline added to a layer, an element's content or
// a master of the font, and guidelines removed, with their same-named twins in the other masters
// when editing across masters is on.
#pragma once

#include "model/object/ovcommand.h"
#include "model/shapes/ovguideline.h"
#include "model/font/ovpackage.h"
#include "model/storage/storageinfo.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class commAddGuidelineImpl : public CommandImpl {
public:
    commAddGuidelineImpl(const ovObject& guideline, GuidelinesHostIntf* host);
    commAddGuidelineImpl(const ovObject& guideline, const QString& master, const ovPackage& font);
    void redo() override;
    void undo() override;
    void checkInitHistoryState(unsigned int index) override;

    ovGuideLine guideline;
    QString master;
    ovPackage font;
    // Not owned: the layer, content or font that the objects list (or the font) keeps alive.
    GuidelinesHostIntf* host = nullptr;
    // The guideline as first added; later redos give it back exactly.
    QByteArray saved;
    std::unique_ptr<StorageInfo> storage;
    bool isSaved = false;

private:
    void uniqueName() const;
};

// One guideline to delete and what its deletion took along.
struct CommGuidelineInfo {
    ovGuideLine guideline;
    // The element content, layer or font that holds it.
    ovObject host;
    QList<QPair<ovObject, ovObject>> layerGuidelines;
    QList<QPair<QString, ovObject>> masterGuidelines;
};

class commDeleteGuidelineImpl : public CommandImpl {
public:
    explicit commDeleteGuidelineImpl(const QList<CommGuidelineInfo>& list) : list(list) {}
    void redo() override;
    void undo() override;

    // The element contents whose anchors bind to the guideline: they change with its removal.
    class HasObjectDetector : public Visitor {
    public:
        explicit HasObjectDetector(const ovObject& guideline) : Visitor(1), guideline(guideline) {}
        void visit(ovObject* object) override;
        ovObject guideline;
        QList<ovObject> found;
    };

    QList<CommGuidelineInfo> list;
};

class commAddGuideline : public ovCommand {
public:
    commAddGuideline(const ovObject& guideline, GuidelinesHostIntf* host);
    // A layer or an element's content as the host; anything else adds nowhere.
    commAddGuideline(const ovObject& guideline, const ovObject& target);
    // A font guideline of the named master.
    commAddGuideline(const ovObject& guideline, const QString& master, const ovObject& font);
};

class commDeleteGuideline : public ovCommand {
public:
    explicit commDeleteGuideline(const QList<CommGuidelineInfo>& list);
};
