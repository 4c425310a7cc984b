/*
 * Shows the generated site in a pane of its own: a toolbar with page, device and reload controls
 * above a stage that frames a single web view. A click goes out through the owner's actions, and
 * the pane follows when the owner calls `show` with a full state. `show` sets the checked segments
 * and the frame's width, then gives the web view a new value if the address, tokens or section
 * differ from the last ones sent.
 */
#include "app/design/StudioPreview.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/WebPreview.h"
#include "app/widgets/Divider.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

constexpr int toolbarHeight = 52;
constexpr int framedInset = 24;

// A row of exclusive buttons that reads as one segmented control.
QWidget* segmented(const char* objectName, const QString& accessibleName, int width, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setAccessibleName(accessibleName);
    box->setFixedWidth(width);
    // The layout belongs to `box`, where `segment` finds it again through `box->layout()`.
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return box;
}

// Adds one button to a box made by `segmented`, whose layout must already exist. The box owns the
// button; the group, exclusive by default, keeps one segment checked at a time.
QToolButton* segment(QWidget* box, QButtonGroup* group, const StudioChoice& choice) {
    auto* button = new QToolButton(box);
    button->setCheckable(true);
    button->setText(qstring(choice.label));
    button->setAccessibleName(button->text());
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (!choice.symbol.empty()) {
        Symbols::apply(button, choice.symbol);
        // Decided after `apply`, because only then is it known whether there is an icon. A symbol
        // without one falls back to the label alone.
        button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    }
    group->addButton(button);
    box->layout()->addWidget(button);
    return button;
}

}  // namespace

// Where the page lies: the whole stage for the desktop, else at most the device's width,
// centred and inset, over a soft shadow.
class StudioPreview::Stage : public QWidget {
public:
    using QWidget::QWidget;
    // Set after construction, since the page needs the stage as its parent first. Until then
    // `place` and the shadow do nothing.
    QWidget* page = nullptr;
    // Empty means that the page fills the stage and has no shadow.
    std::optional<int> maximumWidth;

    // Positions the page by hand, as the stage has no layout; it runs on a resize and when `show`
    // changes the width. A stage 900 wide with a limit of 390 leaves 852 between the insets, so
    // the page starts at 24 + (852 - 390) / 2 = 255.
    void place() {
        if (!page) return;
        if (!maximumWidth) {
            page->setGeometry(rect());
            update();
            return;
        }
        const QRect room = rect().adjusted(framedInset, framedInset, -framedInset, -framedInset);
        // A stage narrower than its two insets, 48 together, has a negative room; the clamp turns
        // that into an empty page.
        const int width = std::max(0, std::min(room.width(), *maximumWidth));
        page->setGeometry(room.left() + (room.width() - width) / 2, room.top(), width, std::max(0, room.height()));
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        if (!maximumWidth || !page) return;
        painter.setRenderHint(QPainter::Antialiasing);
        // A black shadow of radius 14, four points down, drawn as rings fading outwards.
        const QRectF pageRect = QRectF(page->geometry()).translated(0, 4);
        constexpr int radius = 14;
        // The filled shapes overlap, so the darkness adds up towards the page. Ring 14 has a fade
        // of 1/15 and its alpha rounds down to 0; ring 1 has 14/15 and reaches 13 of 255.
        for (int ring = radius; ring >= 1; --ring) {
            const double fade = 1.0 - double(ring) / (radius + 1);
            QPainterPath path;
            // The corner radius grows with the ring, which keeps the corners concentric.
            path.addRoundedRect(pageRect.adjusted(-ring, -ring, ring, ring), 12 + ring, 12 + ring);
            painter.fillPath(path, QColor(0, 0, 0, int(255 * 0.18 * fade * fade / 3)));
        }
    }
};

// Builds the widgets once and checks no segment; that waits for the first `show`.
StudioPreview::StudioPreview(AppModel& model, Actions actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("studio-preview"));
    setMinimumWidth(650);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("studio-preview-toolbar"));
    toolbar->setFixedHeight(toolbarHeight);
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(18, 0, 18, 0);
    row->setSpacing(12);
    auto* symbol = new QLabel(toolbar);
    Symbols::apply(symbol, "safari", 16);
    auto* title = new QLabel(QStringLiteral("Site Preview"), toolbar);
    title->setFont(TextStyles::headline());
    row->addWidget(symbol);
    row->addWidget(title);
    row->addStretch(1);

    pagePicker_ = segmented("preview-page-picker", QStringLiteral("Preview page"), 190, toolbar);
    auto* pages = new QButtonGroup(pagePicker_);
    // Buttons are stored in the order of `allPreviewPages`, which `show` and `pageButton` count
    // on.
    for (std::size_t index = 0; index < allPreviewPages.size(); ++index) {
        const DesignPreviewPage page = allPreviewPages[index];
        pageButtons_[index] = segment(pagePicker_, pages, choice(page));
        // `clicked` is not emitted by `setChecked`, so `show` can set the segments without calling
        // the action again.
        connect(pageButtons_[index], &QToolButton::clicked, this, [this, page] {
            if (actions_.choosePage) actions_.choosePage(page);
        });
    }
    row->addWidget(pagePicker_);

    auto* devicePicker = segmented("preview-device-picker", QStringLiteral("Preview size"), 260, toolbar);
    auto* devices = new QButtonGroup(devicePicker);
    for (std::size_t index = 0; index < allPreviewDevices.size(); ++index) {
        const PreviewDevice device = allPreviewDevices[index];
        deviceButtons_[index] = segment(devicePicker, devices, choice(device));
        connect(deviceButtons_[index], &QToolButton::clicked, this, [this, device] {
            if (actions_.chooseDevice) actions_.chooseDevice(device);
        });
    }
    row->addWidget(devicePicker);

    reload_ = new QToolButton(toolbar);
    reload_->setObjectName(QStringLiteral("studio-preview-reload"));
    reload_->setText(QStringLiteral("Reload Preview"));
    reload_->setAccessibleName(reload_->text());
    reload_->setToolTip(QStringLiteral("Reload Preview"));
    reload_->setAutoRaise(true);
    reload_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Symbols::apply(reload_, "arrow.clockwise");
    connect(reload_, &QToolButton::clicked, this, [this] {
        if (actions_.reload) actions_.reload();
    });
    row->addWidget(reload_);
    column->addWidget(toolbar);
    column->addWidget(Divider::horizontal(this));

    stage_ = new Stage(this);
    stage_->setObjectName(QStringLiteral("studio-preview-stage"));
    WebPreviewValue value;
    value.onDesignSectionSelected = [this](WebPreviewDesignSection section) {
        if (actions_.selectSection) actions_.selectSection(section);
    };
    value.prepareLinkedFile = [&model = model_](const std::filesystem::path& file) {
        return model.preparePreviewFile(file);
    };
    webPreview_ = new WebPreview(value, stage_);
    webPreview_->setObjectName(QStringLiteral("studio-web-preview"));
    stage_->page = webPreview_;
    column->addWidget(stage_, 1);
}

void StudioPreview::show(const StudioPreviewState& state) {
    // Taking a state, this `show` hides QWidget's own `show()` for callers that hold a
    // StudioPreview.
    pagePicker_->setVisible(model_.selectedEntry() != nullptr);
    for (std::size_t index = 0; index < allPreviewPages.size(); ++index)
        pageButtons_[index]->setChecked(allPreviewPages[index] == state.page);
    for (std::size_t index = 0; index < allPreviewDevices.size(); ++index)
        deviceButtons_[index]->setChecked(allPreviewDevices[index] == state.device);
    // The namespace is spelled out because the bare name would find QWidget's `maximumWidth()`
    // here. A first `show` for the desktop finds both sides empty and skips this; the stage's
    // resize event then places the page.
    if (stage_->maximumWidth != loomwright::maximumWidth(state.device)) {
        // Only the frame changes: the page is neither loaded nor reloaded.
        stage_->maximumWidth = loomwright::maximumWidth(state.device);
        stage_->place();
    }
    WebPreviewValue value;
    value.url = state.page == DesignPreviewPage::article ? model_.previewURL() : model_.sitePreviewURL();
    // The sum changes when either count goes up: revision 4 with 1 reload gives 5, and one more
    // reload gives 6.
    value.reloadToken = model_.previewPageRevision() + state.reloadToken;
    value.stylesheetToken = model_.previewRevision();
    value.selectedDesignSection = state.selectedSection;
    // A keystroke in a studio field changes none of these: the page is left alone, not
    // asked to mark its region again.
    const Shown shown{value.url, value.reloadToken, value.stylesheetToken, state.selectedSection};
    if (shown_ == shown) return;
    // Stored before `apply`, so a call of `show` with the same values from inside it would return
    // above.
    shown_ = shown;
    // Callbacks have no part in `Shown`, as two std::function objects cannot be compared.
    value.onDesignSectionSelected = [this](WebPreviewDesignSection section) {
        if (actions_.selectSection) actions_.selectSection(section);
    };
    webPreview_->apply(value);
}

// Index 0 is home because `allPreviewPages` lists it first; any other value gets the second
// button.
QToolButton* StudioPreview::pageButton(DesignPreviewPage page) const {
    return pageButtons_[page == DesignPreviewPage::home ? 0 : 1];
}

// Returns null for a device that `allPreviewDevices` does not list.
QToolButton* StudioPreview::deviceButton(PreviewDevice device) const {
    for (std::size_t index = 0; index < allPreviewDevices.size(); ++index)
        if (allPreviewDevices[index] == device) return deviceButtons_[index];
    return nullptr;
}

QRect StudioPreview::pageGeometry() const { return webPreview_->geometry(); }

}  // namespace loomwright
