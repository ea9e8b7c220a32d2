#pragma once

#include "common/lifetime.h"
#include "models/clash_config.h"
#include "models/values.h"
#include "state/state_container.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <optional>
#include <vector>

class QLabel;

namespace velyn {

class CommonChip;
class CommonCircleLoading;
class ListItem;
class ResourcesServices;

// One geo-data file: the row's title and the geo type sent to the core (`label`), the key of its address
// in the JSON form of `GeoXUrl` (`key`), and its name in the home folder, sent as the geo name (`fileName`).
struct GeoItem {
    QString label;
    QString key;
    QString fileName;

    bool operator==(const GeoItem&) const = default;
};

// The four files in the order the page shows them: GEOIP, GEOSITE, MMDB, ASN.
const QList<GeoItem>& geoItems();

// The address of the item in the JSON form of the addresses; empty when the form lacks the key.
QString geoUrlOf(const GeoXUrl& urls, const QString& key);
// The built-in address of the item's key, or none.
std::optional<QString> defaultGeoUrlOf(const QString& key);

// The facts of a file for its row: none when it cannot be read.
std::optional<FileInfo> readFileInfo(const QString& path);

// One geo-data file's row: its size and age, its download address (followed in the patch configuration),
// and the Edit and Sync actions. While its sync runs a small loading mark stands in place of Sync, so a row
// never runs two syncs; other rows can sync meanwhile.
class GeoDataListItem final : public QWidget {
    Q_OBJECT
public:
    GeoDataListItem(GeoItem item, ProviderContainer& ref, ResourcesServices& services,
                    QWidget* parent = nullptr);
    ~GeoDataListItem() override;

    const GeoItem& geoItem() const { return m_item; }
    bool isUpdating() const { return m_updating; }
    QLabel* factsLine() const { return m_facts; }
    QLabel* urlLine() const { return m_url; }
    CommonChip* editChip() const { return m_edit; }
    CommonChip* syncChip() const { return m_sync; }
    CommonCircleLoading* syncProgress() const { return m_progress; }

    // The Sync action: the sync through the controller's guarded runner (a failure shows in a dialog), then
    // the facts read again.
    QCoro::Task<void> handleUpdateGeoDataItem();
    // The sync itself: the updating flag is set while the core works; a failure passes on.
    QCoro::Task<void> updateGeoDateItem();
    // The Edit action, given the address the row shows.
    QCoro::Task<void> updateUrl(QString shownUrl);
    // Reads the file's facts again and shows them; blank while reading and when they cannot be read.
    QCoro::Task<void> refreshFacts();

signals:
    // The facts line was read again (tests and scenes wait for it).
    void factsRead();

private:
    void setUpdating(bool updating);
    void showUrl(const QString& url);

    GeoItem m_item;
    ProviderContainer& m_ref;
    ResourcesServices& m_services;
    ListItem* m_row = nullptr;
    QLabel* m_facts = nullptr;
    QLabel* m_url = nullptr;
    CommonChip* m_edit = nullptr;
    CommonChip* m_sync = nullptr;
    CommonCircleLoading* m_progress = nullptr;
    bool m_updating = false;
    // Counts the reads of the facts, so that an older read finishing late does not overwrite a newer one.
    int m_factsGeneration = 0;
    Subscription m_urlWatch;
    OwnerLifetime m_lifetime; // last: ends first
};

// The resources page: the four geo-data files. `services` must outlive the page and the dialogs it opens.
class ResourcesView final : public QWidget {
    Q_OBJECT
public:
    ResourcesView(ProviderContainer& ref, ResourcesServices& services, QWidget* parent = nullptr);

    const QList<GeoDataListItem*>& items() const { return m_items; }
    GeoDataListItem* item(const QString& label) const;

private:
    QList<GeoDataListItem*> m_items;
};

} // namespace velyn
