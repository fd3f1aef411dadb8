// Objects that give a font's master list, kerning, feature code and font-wide commands an undo
// identity of their own: each takes part in the history through snapshots of its blocks.
#pragma once

#include "model/object/histobjectimpl.h"
#include "model/font/ovpackage.h"
#include "model/storage/storageinfo.h"

#include <QHash>
#include <QList>
#include <QString>

class PackageImpl;

// The containers name their font by identity, not by a strong handle: the font holds them, and a
// handle back would keep a closed font alive for ever.
class PackageContainerBase : public HistObjectImpl {
public:
    explicit PackageContainerBase(const ovObject& package);
    ovPackage package() const;
    PackageImpl* packageImpl() const;

    // The first state, at the index given (not always 0), when the container has none yet.
    void checkInitHistoryState(unsigned int index) override;

protected:
    // Saves mark their states accepted, so the font no longer counts as changed.
    void acceptIfSaving(const BlockWriter& w);

private:
    objId m_package = 0;
};

class CommandsContainerImpl : public PackageContainerBase {
public:
    static constexpr int kType = 423;
    using PackageContainerBase::PackageContainerBase;
    int type() const override { return kType; }
};

class PackageMastersContainerImpl : public PackageContainerBase {
public:
    static constexpr int kType = 410;
    using PackageContainerBase::PackageContainerBase;
    int type() const override { return kType; }
    void writeDataBlock(BlockWriter& w) override;
    bool readDataBlock(BlockReader& r) override;
};

// Bound to a master name, not to a master: a snapshot holds the kerning of the master current
// when it is written, and a read makes the named master current only while it reads.
class KerningContainerImpl : public PackageContainerBase {
public:
    static constexpr int kType = 421;
    using PackageContainerBase::PackageContainerBase;
    int type() const override { return kType; }
    void writeDataBlock(BlockWriter& w) override;
    bool readDataBlock(BlockReader& r) override;

    // The storage's name table as it was at the last write, so indexes of that write resolve.
    QList<QString> names;
    NameIndex nameIndex;
};

class FeaturesContainerImpl : public PackageContainerBase {
public:
    static constexpr int kType = 422;
    using PackageContainerBase::PackageContainerBase;
    int type() const override { return kType; }
    void writeDataBlock(BlockWriter& w) override;
    bool readDataBlock(BlockReader& r) override;
};
