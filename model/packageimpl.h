// The private object behind every handle of one font, and the registry that gives each
// font-data package exactly one of them.
#pragma once

#include "model/histobjectimpl.h"
#include "model/historystorage.h"
#include "model/ovpackage.h"
#include "model/packagemaster.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <map>
#include <set>

class PackageImpl : public HistObjectImpl {
public:
    static constexpr int kType = 66;

    explicit PackageImpl(ts::Package* package);
    ~PackageImpl() override;
    int type() const override { return kType; }
    void release() override;

    // The private object of a font-data package, made on first use (not yet initialised); null
    // for a null package or one without an identifier.
    static PackageImpl* instanceAt(ts::Package* package);
    // The registered private object of an identifier, or null: the registry keeps run-unique
    // object identities, so an entry whose object died names nothing.
    static PackageImpl* registered(unsigned int id);
    static void enter(unsigned int id, PackageImpl* impl);
    static void leave(unsigned int id, const PackageImpl* impl);

    void init();
    // Masters from the font data's master records, names, metrics and flags.
    void _update_masters();
    void _update_default_master();
    void _get_master_names(QList<QString>& names, bool& fromRecords);
    PackageMaster* findMaster(const QString& name);
    // The record of the current master; a font without masters gets one named "Regular".
    PackageMaster& currentMaster();
    int mastersCount(bool withInstance) const;

    // Master management (packagemasterlist.cpp).
    // "|temp|" before the name is stripped first, always case-sensitively.
    int findMasterIndex(const QString& name, Qt::CaseSensitivity cs) const;
    // The name itself when free (or equal to the exception), else with the first free number.
    QString masterName(const QString& name, const QString& exception) const;
    void setKeyLayer(const QString& name, bool notify);
    QString addMaster(const QString& name, const ovPackage& source, const QString& sourceLayer,
                      const AddMasterOptions& options, const QMap<QString, double>* location,
                      QList<ovObject>* changed);
    void removeMaster(const QString& name, QList<ovObject>& changed, bool withLayers);
    // The name the master now bears, or "" when none is named old or nothing changed.
    QString renameMaster(const QString& oldName, const QString& newName);
    bool reorderMasters(const QList<QString>& names);
    void resetPackage();
    void filterLocation(QMap<QString, double>& location) const;
    bool hasWeightAxis() const;
    bool hasWidthAxis() const;

    QString fileName;
    ts::Package* package = nullptr;
    bool ownsPackage = false;
    QSet<unsigned long long> glyphIds;
    QString elidedName;
    int interpolationFlags = 0;
    int roundCoordinates = 0;
    int colorFlag = 0;
    double cornerTension = 0.67;
    double inktrapLen = 2;
    QString currentMasterName;
    QList<PackageMaster> masters;
    PackageMaster* currentMasterCache = nullptr;
    QString defaultMasterName;
    QMap<QString, QVariant> lib;
    QList<ovCustomTable> customTables;
    QByteArray currentSearch;
    bool completeOnVisit = true;
    bool keyFont = false;
    int guidelineCounter = 0;
    int anchorCounter = 0;
    bool initialised = false;

    // What the undo history keeps per font.
    ovObject historyStack;
    QMap<unsigned int, HistoryStorage> historyStorages;
    std::set<unsigned int> historyGlyphs;
    bool liveMetrics = false;
    bool liveAutoLayers = false;
    bool closing = false;
    ovQuickSave* quickSave = nullptr;

private:
    // Font-data identifier to the identity of its private object; main thread only.
    static std::map<unsigned int, unsigned long long>& _packages_impl();
};

PackageImpl* packageImplOf(const ovPackage& p);
