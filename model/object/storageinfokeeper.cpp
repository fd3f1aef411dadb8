#include "model/object/storageinfokeeper.h"

#include "model/storage/storageinfo.h"

StorageInfoKeeper* StorageInfoKeeper::instance()
{
    // Never destroyed: states may still hold storages while the process ends.
    static StorageInfoKeeper* keeper = new StorageInfoKeeper;
    return keeper;
}

QSharedPointer<StorageInfo> StorageInfoKeeper::storageInfo(unsigned int index)
{
    QSharedPointer<StorageInfo>& slot = m_storages[m_active][index];
    if (!slot)
        slot = QSharedPointer<StorageInfo>::create(3);
    return slot;
}

void StorageInfoKeeper::setActiveHistoryStorages(unsigned long long owner)
{
    m_active = owner;
    if (!m_storages.contains(owner))
        m_storages.insert(owner, {});
}

void StorageInfoKeeper::clearStorages(unsigned long long owner)
{
    auto it = m_storages.find(owner);
    if (it == m_storages.end())
        return;
    // Taken out first: objects freed below may end their own history through this keeper.
    QMap<unsigned int, QSharedPointer<StorageInfo>> storages = it.value();
    m_storages.erase(it);
    for (const QSharedPointer<StorageInfo>& s : storages) {
        s->readObjects.clear();
        s->clearMap();
        s->idMap.clear();
        s->namedObjects.clear();
    }
}
