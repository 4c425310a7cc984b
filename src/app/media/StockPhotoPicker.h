#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "core/media/PexelsPhoto.h"
#include "core/media/UnsplashPhoto.h"
#include "core/support/RawValue.h"

class QButtonGroup;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace loomwright {

class AppModel;

// The sheet "Stock Photos": searches Unsplash or Pexels with the keys it was made with and
// hands the chosen photo to its callbacks, which download and store it; it holds no model.
// Query, results and error live in the sheet alone and start afresh with every
// presentation. Only the newest search decides the list and the busy state: an older one
// that ends later is dropped, so a slow search cannot replace what was typed after it.
class StockPhotoPicker : public QDialog {
    Q_OBJECT

public:
    // The raw value is the title shown.
    enum class Provider { unsplash, pexels };

    struct Configuration {
        std::string unsplashAccessKey;
        std::string pexelsAPIKey;
        std::string unsplashAPIBaseURL;
        std::string pexelsAPIBaseURL;
        std::function<void(const UnsplashPhoto&)> onChooseUnsplash;
        std::function<void(const PexelsPhoto&)> onChoosePexels;
    };

    StockPhotoPicker(Configuration configuration, QWidget* parent = nullptr);
    // What the project window presents: the model's keys, its photo services, and the
    // model's stock photo operations as the two choices.
    StockPhotoPicker(AppModel& model, QWidget* parent = nullptr);

    // Unsplash when its key is not empty, then Pexels when its key is not empty.
    std::vector<Provider> availableProviders() const;
    Provider provider() const { return provider_; }
    void setProvider(Provider provider);
    QString query() const;
    void setQuery(const QString& query);
    bool isSearching() const { return isSearching_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    const std::vector<UnsplashPhoto>& photos() const { return photos_; }
    const std::vector<PexelsPhoto>& pexelsPhotos() const { return pexelsPhotos_; }

    // Searches the selected provider for the trimmed query, 24 results; nothing when the
    // query is blank.
    void search();

    static std::string referralURL(const std::string& address);

    // One photo: its thumbnail, a button that calls `choose`, loaded from `preview` once the
    // card is first drawn; under it "Photo by <photographer> on <source>" with both links.
    static QWidget* photoCard(const std::string& preview, const std::string& photographer,
                              const std::string& photographerURL, const std::string& source,
                              const std::string& sourceURL, std::function<void()> choose, QWidget* parent);

signals:
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SearchResult;

    QWidget* makeHeader();
    void finishSearch(std::uint64_t generation, Provider provider, SearchResult result);
    void refreshControls();
    void refreshContent();
    void layOutCards();

    Configuration configuration_;
    Provider provider_ = Provider::unsplash;
    std::vector<UnsplashPhoto> photos_;
    std::vector<PexelsPhoto> pexelsPhotos_;
    bool isSearching_ = false;
    std::optional<std::string> errorMessage_;
    std::uint64_t searchGeneration_ = 0;
    bool shownOnce_ = false;

    QButtonGroup* sources_ = nullptr;
    QLineEdit* queryField_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* searchingPage_ = nullptr;
    QWidget* messagePage_ = nullptr;
    QScrollArea* results_ = nullptr;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    std::vector<QWidget*> cards_;
    QString shownMessage_;
};

template <>
struct EnumTable<StockPhotoPicker::Provider> {
    static constexpr std::array cases{
        EnumCase<StockPhotoPicker::Provider>{StockPhotoPicker::Provider::unsplash, "Unsplash"},
        EnumCase<StockPhotoPicker::Provider>{StockPhotoPicker::Provider::pexels, "Pexels"},
    };
};

}  // namespace loomwright
