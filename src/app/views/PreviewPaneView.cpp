#include "app/views/PreviewPaneView.h"

#include <algorithm>
#include <vector>

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/views/WebPreview.h"
#include "app/widgets/Divider.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {

using Device = WorkspaceState::PreviewDevice;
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

// The title: the whole text where the header has room for it, else as much as fits with
// an ellipsis, never less than the shortest title. It asks for room for the longest of its
// texts, so the header keeps its arrangement when the edited entry's status changes it.
class ElidingTitle : public QLabel {
public:
    ElidingTitle(QStringList texts, QWidget* parent) : QLabel(parent), texts_(std::move(texts)) {}

    QSize sizeHint() const override { return {widest(), QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {narrowest(), QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fitted(text(), fontMetrics(), area.width()));
    }

private:
    int widest() const {
        int width = fontMetrics().horizontalAdvance(text());
        for (const QString& text : texts_) width = std::max(width, fontMetrics().horizontalAdvance(text));
        return width;
    }
    int narrowest() const {
        int width = fontMetrics().horizontalAdvance(text());
        for (const QString& text : texts_) width = std::min(width, fontMetrics().horizontalAdvance(text));
        return width;
    }

    QStringList texts_;
};

// The header's arrangement: one row 52 points high where every control fits beside the
// longest title whole; as the pane narrows, the size picker gives up its 230 points first.
// Narrower still, two rows: the title with the pending badge and the two buttons, then the
// size picker and the refresh group. No control is squeezed below its own width and none
// overlaps another; the title elides only where even its own row is too narrow.
class PreviewHeaderLayout : public QLayout {
public:
    enum Role { symbol, title, picker, refresh, badge, open, reload, roleCount };
    static constexpr int spacing = 6;
    static constexpr int pickerWidth = 230;
    static constexpr int rowPadding = 8;

    explicit PreviewHeaderLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(16, 0, 16, 0); }
    ~PreviewHeaderLayout() override {
        for (QLayoutItem* item : items_) delete item;
    }

    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) return nullptr;
        QLayoutItem* item = items_[std::size_t(index)];
        items_.erase(items_.begin() + index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrangement(innerWidth(width)).height; }
    QSize sizeHint() const override { return {horizontalMargins() + oneRowWidth(width(title), pickerWidth), headerHeight}; }
    QSize minimumSize() const override {
        const int widest = std::max({leadWidth(minimum(title)) + spacing + tailWidth(), minimum(picker),
                                     width(refresh)});
        return {horizontalMargins() + widest, headerHeight};
    }

    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        if (count() < roleCount) return;
        const QRect inner = rect.adjusted(contentsMargins().left(), 0, -contentsMargins().right(), 0);
        const Arrangement plan = arrangement(inner.width());
        const int rowTop = plan.rows == 1 ? inner.top() : inner.top() + rowPadding;
        const auto rowY = [&](int row) { return rowTop + row * (rowHeight() + spacing); };
        const int rowSpan = plan.rows == 1 ? inner.height() : rowHeight();
        const auto place = [&](Role role, int x, int row, int itemWidth) {
            QLayoutItem* item = items_[role];
            const int itemHeight = std::min(item->sizeHint().height(), rowSpan);
            const int y = (plan.rows == 1 ? inner.top() : rowY(row)) + (rowSpan - itemHeight) / 2;
            item->setGeometry(QRect(x, y, itemWidth, itemHeight));
        };

        // The two buttons and the badge's place at the right end of the first row.
        int right = inner.right() + 1;
        for (Role role : {reload, open, badge}) {
            right -= reserved(role);
            if (!isHidden(role)) place(role, right, 0, reserved(role));
            right -= spacing;
        }
        if (plan.rows == 1) {
            right -= width(refresh);
            place(refresh, right, 0, width(refresh));
            right -= spacing + plan.picker;
            place(picker, right, 0, plan.picker);
            right -= spacing;
        } else {
            // Too narrow for both side by side, the refresh group takes a third row.
            place(picker, inner.left(), 1, plan.picker);
            place(refresh, inner.right() + 1 - width(refresh), plan.rows - 1, width(refresh));
        }
        int left = inner.left();
        place(symbol, left, 0, width(symbol));
        left += width(symbol) + spacing;
        place(title, left, 0, std::max(0, right - left));
    }

private:
    struct Arrangement {
        int rows = 1;
        int picker = pickerWidth;
        int height = headerHeight;
    };

    int horizontalMargins() const { return contentsMargins().left() + contentsMargins().right(); }
    int innerWidth(int outer) const { return outer - horizontalMargins(); }
    bool isHidden(Role role) const { return items_[role]->isEmpty(); }
    int width(Role role) const { return items_.size() > std::size_t(role) ? items_[role]->sizeHint().width() : 0; }
    int minimum(Role role) const { return items_.size() > std::size_t(role) ? items_[role]->minimumSize().width() : 0; }
    int rowHeight() const {
        int tallest = 0;
        for (QLayoutItem* item : items_) tallest = std::max(tallest, item->sizeHint().height());
        return tallest;
    }
    // The room a control keeps, shown or hidden (a hidden widget's layout item asks for
    // none): the badge's place stays, so that its coming and going never moves the others.
    int reserved(Role role) const {
        if (items_.size() <= std::size_t(role)) return 0;
        const QWidget* widget = items_[role]->widget();
        return widget ? widget->sizeHint().width() : items_[role]->sizeHint().width();
    }
    int tailWidth() const { return reserved(badge) + spacing + reserved(open) + spacing + reserved(reload); }
    int leadWidth(int titleWidth) const { return width(symbol) + spacing + titleWidth; }
    int oneRowWidth(int titleRoom, int pickerRoom) const {
        return leadWidth(titleRoom) + spacing + pickerRoom + spacing + width(refresh) + spacing + tailWidth();
    }

    Arrangement arrangement(int inner) const {
        Arrangement plan;
        if (items_.size() < std::size_t(roleCount)) return plan;
        // One row only where the longest title fits whole beside every control: a title cut
        // short where a second row had room for it read as "Draft Previ…". Room beyond the
        // tightest row goes to the picker.
        const int tightest = oneRowWidth(width(title), minimum(picker));
        if (tightest <= inner) {
            plan.picker = std::min(pickerWidth, minimum(picker) + inner - tightest);
            return plan;
        }
        const int secondRow = inner - spacing - width(refresh);
        plan.rows = secondRow >= minimum(picker) ? 2 : 3;
        plan.picker = std::min(pickerWidth, plan.rows == 2 ? secondRow : inner);
        plan.height = std::max(headerHeight, 2 * rowPadding + plan.rows * rowHeight() + (plan.rows - 1) * spacing);
        return plan;
    }

    std::vector<QLayoutItem*> items_;
    static constexpr int headerHeight = PreviewPaneView::headerHeight;
};

QLabel* coloured(QLabel* label, const QColor& colour, std::string_view symbol, int size) {
    QPixmap pixmap = Symbols::icon(symbol).pixmap(size, size);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    painter.end();
    label->setPixmap(pixmap);
    label->setProperty(Symbols::propertyName, qstring(symbol));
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

PreviewPaneView::PreviewPaneView(AppModel& model, WorkspaceState& window, QWidget* parent)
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

    for (auto signal : {&AppModel::selectedEntryIDChanged, &AppModel::projectURLChanged,
                        &AppModel::previewRevisionChanged, &AppModel::previewRefreshCadenceChanged,
                        &AppModel::hasPendingPreviewChangesChanged}) {
        connect(&model_, signal, this, [this] {
            if (model_.isBodyOnlyChange()) return;
            refreshHeader();
            refreshPreview();
        });
    }
    connect(&model_, &AppModel::siteChanged, this, [this] {
        // The pane shows the edited entry's status and page: a change that leaves the entries
        // alone (a setting, the design) reaches the page through a new preview revision.
        if (model_.isBodyOnlyChange() || !model_.siteChangeTouchesEntries()) return;
        refreshHeader();
        refreshPreview();
    });
    refreshHeader();
    refreshDevice();
    refreshPreview();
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
    value.reloadToken = model_.previewPageRevision() + window_.previewReloadToken;
    value.stylesheetToken = model_.previewRevision();
    value.prepareLinkedFile = [&model = model_](const std::filesystem::path& file) {
        return model.preparePreviewFile(file);
    };
    return value;
}

QWidget* PreviewPaneView::makeHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("previewHeader"));
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Window);
    auto* row = new PreviewHeaderLayout(header);

    auto* symbol = new QLabel(header);
    symbol->setObjectName(QStringLiteral("previewSymbol"));
    Symbols::apply(symbol, "safari", 16);
    row->addWidget(symbol);
    title_ = new ElidingTitle({QStringLiteral("Draft Preview"), QStringLiteral("Site Preview"),
                               QStringLiteral("Scheduled Preview")},
                              header);
    title_->setObjectName(QStringLiteral("previewTitle"));
    title_->setFont(TextStyles::headline());
    row->addWidget(title_);

    auto* picker = new QWidget(header);
    picker->setObjectName(QStringLiteral("previewSize"));
    picker->setAccessibleName(QStringLiteral("Preview Size"));
    picker->setToolTip(QStringLiteral("Preview Size"));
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
        // Never narrower than its label: the header wraps before it squeezes a segment.
        segment->setMinimumWidth(segment->sizeHint().width());
        devices_->addButton(segment, int(device));
        segments->addWidget(segment);
    }
    connect(devices_, &QButtonGroup::idClicked, this, [this](int id) { setDevice(Device(id)); });
    row->addWidget(picker);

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

}  // namespace loomwright
