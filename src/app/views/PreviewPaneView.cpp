#include "views/PreviewPaneView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "views/CommandsAwaitingOperation.h"
#include "views/Divider.h"
#include "views/Symbols.h"
#include "views/TextStyles.h"
#include "views/WebPreview.h"

namespace loomwright {

using Device = ContentView::PreviewDevice;
using Cadence = AppModel::PreviewRefreshCadence;

// The row the page lies in: the device's background behind it and its shadow around it.
class PreviewStage : public QWidget {
public:
    using QWidget::QWidget;
    QWidget* page = nullptr;
    bool framed = false;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!framed || !page) return;
        QPainter painter(this);
        // The under-page colour: the window's, a shade darker.
        painter.fillRect(rect(), palette().color(QPalette::Window).darker(112));
        painter.setRenderHint(QPainter::Antialiasing);
        // A soft black shadow of radius 12 without offset, drawn as rings fading outwards.
        const QRectF pageRect = page->geometry();
        constexpr int radius = 12;
        for (int ring = radius; ring >= 1; --ring) {
            const double fade = 1.0 - double(ring) / (radius + 1);
            QPainterPath path;
            path.addRoundedRect(pageRect.adjusted(-ring, -ring, ring, ring), ring, ring);
            painter.fillPath(path, QColor(0, 0, 0, int(255 * 0.16 * fade * fade / 3)));
        }
    }
};

namespace {

QLabel* coloured(QLabel* label, const QColor& colour, std::string_view symbol, int size) {
    QPixmap pixmap = Symbols::icon(symbol).pixmap(size, size);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    painter.end();
    label->setPixmap(pixmap);
    label->setProperty(Symbols::propertyName, QString::fromUtf8(symbol.data(), qsizetype(symbol.size())));
    return label;
}

QToolButton* iconButton(const char* text, const char* symbol, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setText(QString::fromUtf8(text));
    button->setAccessibleName(button->text());
    button->setToolTip(button->text());
    Symbols::apply(button, symbol);
    return button;
}

}  // namespace

PreviewPaneView::PreviewPaneView(AppModel& model, ContentView& window, QWidget* parent)
    : QWidget(parent), model_(model), window_(window) {
    setObjectName(QStringLiteral("previewPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(Divider::horizontal(this));

    stage_ = new PreviewStage(this);
    stage_->setObjectName(QStringLiteral("previewStage"));
    auto* row = new QHBoxLayout(stage_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The page region is passed no callback: the page-region bridge is off in this pane.
    webPreview_ = new WebPreview(webPreviewValue(), stage_);
    webPreview_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    stage_->page = webPreview_;
    // Flexible room on both sides centres a page narrower than the pane.
    row->addStretch(0);
    row->addWidget(webPreview_, 1);
    row->addStretch(0);
    row_ = row;
    column->addWidget(stage_, 1);
    column->addWidget(Divider::horizontal(this));
    column->addWidget(makePublishSummary());

    for (auto signal : {&AppModel::selectedEntryIDChanged, &AppModel::siteChanged, &AppModel::projectURLChanged,
                        &AppModel::previewRevisionChanged, &AppModel::previewRefreshCadenceChanged,
                        &AppModel::hasPendingPreviewChangesChanged}) {
        connect(&model_, signal, this, [this] {
            refreshHeader();
            refreshPreview();
        });
    }
    for (auto signal : {&AppModel::siteChanged, &AppModel::buildNeedsUpdateChanged, &AppModel::isWorkingChanged,
                        &AppModel::cloudflareAPITokenChanged}) {
        connect(&model_, signal, this, [this] { refreshPublishSummary(); });
    }
    refreshHeader();
    refreshDevice();
    refreshPreview();
    refreshPublishSummary();
}

QString PreviewPaneView::deviceLabel(Device device) {
    const std::string_view raw = rawValue(device);
    QString label = QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    label[0] = label[0].toUpper();
    return label;
}

std::optional<int> PreviewPaneView::maximumPageWidth(Device device) {
    switch (device) {
    case Device::desktop: return std::nullopt;
    case Device::tablet: return 768;
    case Device::phone: return 390;
    }
    return std::nullopt;
}

QString PreviewPaneView::cadenceLabel(Cadence cadence) {
    switch (cadence) {
    case Cadence::balanced: return QStringLiteral("Balanced");
    case Cadence::fast: return QStringLiteral("Fast");
    case Cadence::relaxed: return QStringLiteral("Relaxed");
    case Cadence::manual: return QStringLiteral("Manual");
    }
    return {};
}

QString PreviewPaneView::cadenceToolTip(Cadence cadence) {
    switch (cadence) {
    case Cadence::balanced: return QStringLiteral("Refreshes after a short pause.");
    case Cadence::fast: return QStringLiteral("Refreshes quickly while editing.");
    case Cadence::relaxed: return QStringLiteral("Refreshes less often to reduce flicker.");
    case Cadence::manual: return QStringLiteral("Waits for Reload when changes are pending.");
    }
    return {};
}

QString PreviewPaneView::title() const {
    const SiteEntry* entry = model_.selectedEntry();
    if (!entry) return QStringLiteral("Draft Preview");
    switch (entry->status) {
    case SiteEntryStatus::draft: return QStringLiteral("Draft Preview");
    case SiteEntryStatus::published: return QStringLiteral("Site Preview");
    case SiteEntryStatus::scheduled: return QStringLiteral("Scheduled Preview");
    }
    return QStringLiteral("Draft Preview");
}

WebPreviewValue PreviewPaneView::webPreviewValue() const {
    WebPreviewValue value;
    value.url = model_.previewURL();
    value.reloadToken = model_.previewRevision() + window_.previewReloadToken;
    return value;
}

QWidget* PreviewPaneView::makeHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("previewHeader"));
    header->setFixedHeight(headerHeight);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Window);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 16, 0);

    auto* symbol = new QLabel(header);
    Symbols::apply(symbol, "safari", 16);
    row->addWidget(symbol);
    title_ = new QLabel(header);
    title_->setObjectName(QStringLiteral("previewTitle"));
    title_->setFont(TextStyles::headline());
    // A narrow pane clips the title before it squeezes the controls.
    title_->setMinimumWidth(1);
    row->addWidget(title_);
    row->addStretch(1);

    auto* picker = new QWidget(header);
    picker->setObjectName(QStringLiteral("previewSize"));
    picker->setAccessibleName(QStringLiteral("Preview Size"));
    picker->setToolTip(QStringLiteral("Preview Size"));
    // 230 wide where the pane has room; narrower panes shrink it rather than overlap it.
    picker->setMinimumWidth(150);
    picker->setMaximumWidth(230);
    picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    devices_ = new QButtonGroup(picker);
    devices_->setExclusive(true);
    for (Device device : allCases<Device>()) {
        auto* segment = new QToolButton(picker);
        segment->setText(deviceLabel(device));
        segment->setObjectName(segment->text());
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        devices_->addButton(segment, int(device));
        segments->addWidget(segment);
    }
    connect(devices_, &QButtonGroup::idClicked, this, [this](int id) { setDevice(Device(id)); });
    row->addWidget(picker, 1);

    refreshGroup_ = new QWidget(header);
    refreshGroup_->setObjectName(QStringLiteral("refreshGroup"));
    auto* refresh = new QHBoxLayout(refreshGroup_);
    refresh->setContentsMargins(0, 0, 0, 0);
    refresh->setSpacing(6);
    refresh->addWidget(new QLabel(QStringLiteral("Refresh"), refreshGroup_));
    cadence_ = new QComboBox(refreshGroup_);
    cadence_->setObjectName(QStringLiteral("previewRefreshCadence"));
    cadence_->setAccessibleName(QStringLiteral("Preview refresh cadence"));
    cadence_->setFixedWidth(118);
    for (Cadence cadence : allCases<Cadence>()) cadence_->addItem(cadenceLabel(cadence), int(cadence));
    connect(cadence_, &QComboBox::activated, this,
            [this](int index) { model_.setPreviewRefreshCadence(Cadence(cadence_->itemData(index).toInt())); });
    refresh->addWidget(cadence_);
    refreshGroup_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(refreshGroup_);

    pendingBadge_ = coloured(new QLabel(header), QColor(0xff, 0x95, 0x00), "clock.badge.exclamationmark", 16);
    pendingBadge_->setObjectName(QStringLiteral("changesPending"));
    pendingBadge_->setAccessibleName(QStringLiteral("Changes pending"));
    pendingBadge_->setToolTip(QStringLiteral("Preview has changes waiting for the next refresh."));
    row->addWidget(pendingBadge_);

    openInBrowser_ = iconButton("Open in Browser", "arrow.up.right.square", header);
    openInBrowser_->setObjectName(QStringLiteral("openInBrowser"));
    connect(openInBrowser_, &QToolButton::clicked, this, [this] { model_.openPreviewInBrowser(); });
    row->addWidget(openInBrowser_);
    reload_ = iconButton("Reload", "arrow.clockwise", header);
    reload_->setObjectName(QStringLiteral("reloadPreview"));
    connect(reload_, &QToolButton::clicked, this, [this] { reload(); });
    row->addWidget(reload_);
    return header;
}

QWidget* PreviewPaneView::makePublishSummary() {
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("publishSummary"));
    card->setAutoFillBackground(true);
    card->setBackgroundRole(QPalette::Button);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* heading = new QLabel(QStringLiteral("Publishing"), card);
    heading->setFont(TextStyles::headline());
    column->addWidget(heading);
    publishTarget_ = new QLabel(card);
    publishTarget_->setObjectName(QStringLiteral("publishTarget"));
    publishReadiness_ = new QLabel(card);
    publishReadiness_->setObjectName(QStringLiteral("publishReadiness"));
    publishedCount_ = new QLabel(card);
    publishedCount_->setObjectName(QStringLiteral("publishedCount"));
    for (QLabel* label : {publishTarget_, publishReadiness_, publishedCount_}) {
        TextStyles::setSecondary(label);
        column->addWidget(label);
    }
    publishedVersions_ = new QToolButton(card);
    publishedVersions_->setText(QStringLiteral("Published Versions…"));
    publishedVersions_->setObjectName(publishedVersions_->text());
    column->addWidget(publishedVersions_);
    return card;
}

void PreviewPaneView::refreshHeader() {
    title_->setText(title());
    const Cadence cadence = model_.previewRefreshCadence();
    cadence_->setCurrentIndex(cadence_->findData(int(cadence)));
    refreshGroup_->setToolTip(cadenceToolTip(cadence));
    const bool pending = model_.hasPendingPreviewChanges();
    pendingBadge_->setVisible(pending);
    openInBrowser_->setEnabled(model_.previewURL().has_value());
    reload_->setToolTip(pending ? QStringLiteral("Refresh pending Preview changes now") : QStringLiteral("Reload Preview"));
}

void PreviewPaneView::refreshPreview() { webPreview_->apply(webPreviewValue()); }

void PreviewPaneView::refreshDevice() {
    const Device device = window_.previewDevice;
    devices_->button(int(device))->setChecked(true);
    webPreview_->setMaximumWidth(maximumPageWidth(device).value_or(QWIDGETSIZE_MAX));
    stage_->framed = maximumPageWidth(device).has_value();
    // The page takes what its width allows; the two sides share the rest equally.
    row_->setStretch(0, stage_->framed ? 1 : 0);
    row_->setStretch(2, stage_->framed ? 1 : 0);
    row_->setStretch(1, stage_->framed ? 1000 : 1);
    stage_->update();
}

void PreviewPaneView::setDevice(Device device) {
    // Only the layout changes: the page is neither loaded nor reloaded.
    window_.previewDevice = device;
    refreshDevice();
}

void PreviewPaneView::reload() {
    if (model_.hasPendingPreviewChanges()) {
        if (model_.pendingPreviewScope()) model_.queuePendingPreviewRender(true);
        return;
    }
    ++window_.previewReloadToken;
    refreshPreview();
}

void PreviewPaneView::refreshPublishSummary() {
    const std::optional<LoomwrightSite>& site = model_.site();
    if (!site) return;
    const std::string& project = site->cloudflare.projectName;
    publishTarget_->setText(project.empty() ? QStringLiteral("Cloudflare Pages is not connected.")
                                            : QStringLiteral("Cloudflare Pages: %1").arg(QString::fromStdString(project)));
    publishReadiness_->setText(model_.buildNeedsUpdate() ? QStringLiteral("Build the site before publishing.")
                                                         : QStringLiteral("The build is ready to publish."));
    int published = 0;
    for (const SiteEntry& entry : site->entries) published += entry.status == SiteEntryStatus::published;
    publishedCount_->setText(published == 1 ? QStringLiteral("1 published entry")
                                            : QStringLiteral("%1 published entries").arg(published));
    publishedVersions_->setEnabled(model_.canPublish() && !awaitsOperation("Published Versions…"));
}

}  // namespace loomwright
