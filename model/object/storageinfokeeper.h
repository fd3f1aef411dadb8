// The one history storage per history index and owner (the active font), shared by every
// snapshot of that index, so that an object in several snapshots is written once and kept alive.
#pragma once

#include <QMap>
#include <QSharedPointer>

class StorageInfo;

// Main thread only, like the history it serves.
class StorageInfoKeeper {
public:
    static StorageInfoKeeper* instance();

    // The storage of the index for the active owner, made on first use.
    QSharedPointer<StorageInfo> storageInfo(unsigned int index);
    void setActiveHistoryStorages(unsigned long long owner);
    // Empties and forgets the owner's storages; those still referenced by states survive, empty.
    void clearStorages(unsigned long long owner);

    unsigned long long activeOwner() const { return m_active; }
    int storageCount(unsigned long long owner) const { return m_storages.value(owner).size(); }

private:
    StorageInfoKeeper() = default;

    unsigned long long m_active = 0;
    QMap<unsigned long long, QMap<unsigned int, QSharedPointer<StorageInfo>>> m_storages;
};
