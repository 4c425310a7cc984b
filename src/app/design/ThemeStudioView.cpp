/*
 * Puts the studio together from a header and a splitter with the navigation, the controls of the
 * chosen area and the site preview. The chosen area and the preview's state are kept here, and the
 * setters store a change and refresh the parts that show it. Edits travel through the model: the
 * area widgets are built on it, and its `siteChanged` signal brings the result back to header,
 * panel and preview. A snapshot of the first design seen is what "Modified" compares against and
 * what Revert applies.
 */
#include "app/design/ThemeStudioView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/design/BrandArea.h"
#include "app/design/CodeArea.h"
#include "app/design/ColorsArea.h"
#include "app/design/PageAreaInspector.h"
#include "app/design/SectionTitle.h"
#include "app/design/ThemesArea.h"
#include "app/design/ThemeTextEditor.h"
#include "app/design/TypographyArea.h"
#include "app/design/VisualSectionPicker.h"
#include "app/model/AppModel.h"
#include "app/platform/AlertText.h"
#include "app/widgets/Divider.h"
#include "app/widgets/QtText.h"
#include "app/widgets/RoundedPanel.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// Given to both the snapshot and the package compared with it, so that the name cannot make two
// designs differ.
constexpr const char* openedDesignName = "Opened Design";

// Whether two packages give the site the same look. A package keeps an empty wording map
// apart from an absent one, as its file must; but a site whose only wording belongs to
// another theme (edited there, then reverted from) looks exactly as one without any.
bool sameDesign(SiteDesignPackage site, SiteDesignPackage opened) {
    // The parameters are copies, so the snapshot itself keeps its empty map. With an empty map on
    // one side and none on the other, both end up without one and compare equal.
    for (SiteDesignPackage* package : {&site, &opened}) {
        if (package->themeTextOverrides && package->themeTextOverrides->empty()) package->themeTextOverrides.reset();
    }
    return site == opened;
}

QToolButton* headerButton(const QString& text, std::string_view symbol, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    Symbols::apply(button, symbol);
    // The style is corrected after `apply`, when it is known whether the symbol gave an icon.
    if (button->icon().isNull()) button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// Makes a label with a symbol in one given colour. If the symbol has no icon, the label stays
// blank but still carries the symbol's name as a property.
QLabel* symbolLabel(std::string_view symbol, int size, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    const QIcon icon = Symbols::icon(symbol);
    label->setProperty(Symbols::propertyName, qstring(symbol));
    if (icon.isNull()) return label;
    QPixmap pixmap = icon.pixmap(size, size);
    QPainter painter(&pixmap);
    // SourceIn keeps the icon's transparency and replaces its colour, so the fill comes out in the
    // shape of the symbol.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    // Painting has to end before the pixmap is passed on, since a pixmap should not be copied
    // while a painter is active on it.
    painter.end();
    label->setPixmap(pixmap);
    return label;
}

QString areaDetail(ThemeStudioArea area) {
    switch (area) {
    case ThemeStudioArea::page: return QStringLiteral("Select an area here or directly in the live preview.");
    case ThemeStudioArea::themes:
        return QStringLiteral("Start from a complete design or activate one owned by this project.");
    case ThemeStudioArea::brand:
        return QStringLiteral("Identity assets shared by the header, browser and social previews.");
    case ThemeStudioArea::wording: return QStringLiteral("Edit the labels and phrases supplied by the active theme.");
    case ThemeStudioArea::colors: return QStringLiteral("Set the site canvas, contrast and accent with immediate preview.");
    case ThemeStudioArea::typography:
        return QStringLiteral("Choose the typefaces and set their real output sizes. The site preview updates as you "
                              "work.");
    case ThemeStudioArea::code: return QStringLiteral("Add trusted code to every generated page.");
    }
    return {};
}

}  // namespace

ThemeStudioView::ThemeStudioView(AppModel& model, std::function<void()> close, QWidget* parent)
    : QWidget(parent), model_(model), liveModel_(&model), close_(std::move(close)) {
    setObjectName(QStringLiteral("theme-studio"));
    setMinimumSize(1180, 700);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(Divider::horizontal(this));

    columns_ = new QSplitter(Qt::Horizontal, this);
    columns_->setObjectName(QStringLiteral("theme-studio-columns"));
    // Dragging a handle can narrow a pane to its minimum but not make it vanish.
    columns_->setChildrenCollapsible(false);
    columns_->addWidget(makeNavigation());
    columns_->addWidget(makeControls());
    // The pane's clicks come back to the setters here, which change `preview_` and hand it to the
    // pane again. The pane itself keeps no choice of page or device.
    previewPane_ = new StudioPreview(model_,
                                     {.choosePage = [this](DesignPreviewPage page) { setPreviewPage(page); },
                                      .chooseDevice = [this](PreviewDevice device) { setPreviewDevice(device); },
                                      .reload = [this] { reloadPreview(); },
                                      .selectSection =
                                          [this](WebPreviewDesignSection section) { selectVisualSection(section); }},
                                     columns_);
    columns_->addWidget(previewPane_);
    columns_->setStretchFactor(0, 0);
    columns_->setStretchFactor(1, 0);
    // Extra width goes to the preview; the first two columns have no stretch and also stop at
    // their maximum widths.
    columns_->setStretchFactor(2, 1);
    // Starting proportions rather than exact widths: the splitter adapts them to the width it has
    // and to the limits of the panes.
    columns_->setSizes({190, 370, 1000});
    column->addWidget(columns_, 1);

    connect(&model_, &AppModel::siteChanged, this, [this] {
        // A keystroke in an entry's body changes nothing the studio shows.
        if (model_.isBodyOnlyChange()) return;
        siteChanged();
    });
    for (auto signal : {&AppModel::previewRevisionChanged, &AppModel::selectedEntryIDChanged,
                        &AppModel::projectURLChanged}) {
        // These signals refresh the preview alone. Several of them for one change do no harm,
        // because `StudioPreview::show` sends the page nothing when its values are the same as
        // before.
        connect(&model_, signal, this, &ThemeStudioView::refreshPreview);
    }
    // All widgets exist by now, as the calls below need: they use the header's labels, the area
    // buttons, the scroll area and the preview pane without testing for null.
    takeSnapshot();
    showPanel();
    refreshHeader();
    refreshNavigation();
    refreshPreview();
}

ThemeStudioView::~ThemeStudioView() {
    // A studio that is its own window hides as it goes, and the field that had the focus
    // commits then: the model's change must not reach this view, whose part is gone.
    if (liveModel_) liveModel_->disconnect(this);
}

// Builds the header and sets `siteTitle_`, `modified_` and `revert_`, so it has to run before
// `refreshHeader`.
QWidget* ThemeStudioView::makeHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("theme-studio-header"));
    header->setFixedHeight(64);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Button);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(22, 0, 22, 0);
    row->setSpacing(12);

    auto* content = headerButton(QStringLiteral("Content"), "chevron.left", header);
    content->setObjectName(QStringLiteral("studio-content"));
    content->setToolTip(QStringLiteral("Return to Content"));
    connect(content, &QToolButton::clicked, this, [this] {
        if (close_) close_();
    });
    // Escape leaves at once: as the button's shortcut it would first take the keyboard and
    // press the button a moment later, and what was typed meanwhile would go to the button.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (close_) close_();
    });
    row->addWidget(content);
    auto* divider = new QFrame(header);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(24);
    divider->setForegroundRole(QPalette::Mid);
    row->addWidget(divider);

    auto* brush = new QLabel(header);
    Symbols::apply(brush, "paintbrush", 20);
    auto* title = new QLabel(QStringLiteral("Theme Studio"), header);
    title->setObjectName(QStringLiteral("studio-title"));
    QFont titleFont = TextStyles::title2();
    titleFont.setBold(true);
    title->setFont(titleFont);
    siteTitle_ = showingPlainText(new QLabel(header));
    siteTitle_->setObjectName(QStringLiteral("studio-site-title"));
    // Plain text keeps a title with angle brackets from being read as markup.
    siteTitle_->setTextFormat(Qt::PlainText);
    siteTitle_->setFont(TextStyles::callout());
    siteTitle_->setMinimumWidth(40);
    // With its own width ignored, a long title takes the space that is left instead of pushing the
    // header wider; the minimum of 40 keeps a little of it in view.
    siteTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    TextStyles::setSecondary(siteTitle_);
    row->addWidget(brush);
    row->addWidget(title);
    row->addWidget(siteTitle_, 1);

    modified_ = new QLabel(header);
    modified_->setObjectName(QStringLiteral("studio-modified"));
    modified_->setFont(TextStyles::caption());
    modified_->setText(QStringLiteral("● Modified"));
    QPalette orange = modified_->palette();
    orange.setColor(QPalette::WindowText, QColor(0xFF, 0x95, 0x00));
    modified_->setPalette(orange);
    row->addWidget(modified_);

    revert_ = headerButton(QStringLiteral("Revert"), "arrow.uturn.backward", header);
    revert_->setObjectName(QStringLiteral("studio-revert"));
    revert_->setToolTip(QStringLiteral("Return to the design that was open when this window appeared"));
    connect(revert_, &QToolButton::clicked, this, &ThemeStudioView::confirmRevert);
    auto* import = headerButton(QStringLiteral("Import…"), "square.and.arrow.down", header);
    import->setObjectName(QStringLiteral("studio-import"));
    connect(import, &QToolButton::clicked, this, [this] { model_.importDesign(); });
    auto* exportButton = headerButton(QStringLiteral("Export…"), "square.and.arrow.up", header);
    exportButton->setObjectName(QStringLiteral("studio-export"));
    connect(exportButton, &QToolButton::clicked, this, [this] { model_.exportDesign(); });
    row->addWidget(revert_);
    row->addWidget(import);
    row->addWidget(exportButton);
    return header;
}

// Builds the column of area buttons and fills `areaButtons_`, which `refreshNavigation` needs.
QWidget* ThemeStudioView::makeNavigation() {
    auto* navigation = new QWidget(this);
    navigation->setObjectName(QStringLiteral("studio-navigation"));
    navigation->setMinimumWidth(178);
    navigation->setMaximumWidth(210);
    navigation->setAutoFillBackground(true);
    navigation->setBackgroundRole(QPalette::Base);
    auto* column = new QVBoxLayout(navigation);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* caption = new QLabel(QStringLiteral("DESIGN"), navigation);
    QFont captionFont = TextStyles::caption();
    captionFont.setPointSizeF(captionFont.pointSizeF() * 0.9);
    captionFont.setWeight(QFont::DemiBold);
    caption->setFont(captionFont);
    caption->setContentsMargins(14, 18, 14, 8);
    TextStyles::setTertiary(caption);
    column->addWidget(caption);

    const QColor accent = TextStyles::accent(navigation->palette());
    QColor tint = accent;
    // The same 0.14 is passed to `accentText` below, and the two must change together, because the
    // title's colour is chosen for this strength of tint. The style sheet takes the tint as
    // HexArgb, since the plain form of `name` would drop the alpha and give a solid accent.
    tint.setAlphaF(0.14f);
    // The chosen area's title in the accent, as dark or as light as it needs to be read on
    // its tint.
    const QString style = QStringLiteral(
                              "QPushButton { border: none; border-radius: 8px; padding: 0 12px; text-align: left; }"
                              "QPushButton:checked { background: %1; color: %2; }")
                              .arg(tint.name(QColor::HexArgb), TextStyles::accentText(navigation->palette(), 0.14).name());
    for (std::size_t index = 0; index < allStudioAreas.size(); ++index) {
        const ThemeStudioArea area = allStudioAreas[index];
        auto* button = new QPushButton(navigation);
        button->setObjectName(QStringLiteral("studio-area-") + qstring(rawValue(area)));
        button->setText(qstring(choice(area).label));
        button->setAccessibleName(button->text());
        // No button group makes these exclusive; `refreshNavigation` sets each check from
        // `studioArea_`.
        button->setCheckable(true);
        button->setFlat(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFixedHeight(38);
        button->setStyleSheet(style);
        Symbols::apply(button, choice(area).symbol);
        // `clicked` is declared in QAbstractButton, so the signal named through QToolButton fits a
        // QPushButton as well.
        connect(button, &QToolButton::clicked, this, [this, area] { setStudioArea(area); });
        auto* inset = new QHBoxLayout;
        inset->setContentsMargins(7, 0, 7, 0);
        inset->addWidget(button);
        column->addLayout(inset);
        // Stored in the order of `allStudioAreas`, by which `refreshNavigation` and `areaButton`
        // look the buttons up.
        areaButtons_[index] = button;
    }
    column->addStretch(1);

    auto* note = new QWidget(navigation);
    auto* noteColumn = new QVBoxLayout(note);
    noteColumn->setContentsMargins(14, 14, 14, 14);
    noteColumn->setSpacing(5);
    auto* liveRow = new QHBoxLayout;
    liveRow->setSpacing(4);
    const QColor green(0x34, 0xC7, 0x59);
    auto* live = new QLabel(QStringLiteral("Live Preview"), note);
    QFont liveFont = TextStyles::caption();
    liveFont.setWeight(QFont::DemiBold);
    live->setFont(liveFont);
    QPalette greenText = live->palette();
    // The text is a little darker than the symbol beside it: 115 divides the brightness by 1.15,
    // which takes 199 down to about 173.
    greenText.setColor(QPalette::WindowText, green.darker(115));
    live->setPalette(greenText);
    liveRow->addWidget(symbolLabel("bolt.fill", 11, green, note));
    liveRow->addWidget(live, 1);
    auto* explanation = new QLabel(QStringLiteral("Design changes are saved immediately. Build remains unchanged until "
                                                  "you choose Build or Publish."),
                                   note);
    explanation->setWordWrap(true);
    QFont smallCaption = captionFont;
    smallCaption.setWeight(QFont::Normal);
    explanation->setFont(smallCaption);
    TextStyles::setSecondary(explanation);
    noteColumn->addLayout(liveRow);
    noteColumn->addWidget(explanation);
    column->addWidget(note);
    return navigation;
}

// Builds the scroll area with an empty column, which `showPanel` fills. It must run before
// `showPanel`, which uses both `scroll_` and `controlsLayout_`.
QWidget* ThemeStudioView::makeControls() {
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("studio-controls"));
    scroll_->setMinimumWidth(330);
    scroll_->setMaximumWidth(420);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An unchanging scroll bar keeps the controls at one width when a short panel gives way to a
    // long one.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget(scroll_);
    content->setAutoFillBackground(true);
    content->setBackgroundRole(QPalette::Base);
    controlsLayout_ = new QVBoxLayout(content);
    controlsLayout_->setContentsMargins(22, 22, 22, 22);
    controlsLayout_->setSpacing(24);
    // Panels are inserted above this stretch, which holds a short one at the top.
    controlsLayout_->addStretch(1);
    scroll_->setWidget(content);
    return scroll_;
}

void ThemeStudioView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A second chance for a view that was built before there was a site; once a snapshot exists
    // the call does nothing.
    takeSnapshot();
}

void ThemeStudioView::keyPressEvent(QKeyEvent* event) {
    // Handles a plain Escape that arrives as an ordinary key press. When the shortcut from
    // `makeHeader` takes the key, Qt delivers no key press, so one press does not close twice.
    // Escape with a modifier goes on to QWidget.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (close_) close_();
}

// Keeps the first design it meets. Later calls, such as when the studio is hidden and shown again,
// leave it alone, so Revert keeps its target for the life of this view.
void ThemeStudioView::takeSnapshot() {
    if (openedDesign_ || !model_.site()) return;
    openedDesign_ = SiteDesignPackage(openedDesignName, *model_.site());
    isDesignModified_ = false;
}

void ThemeStudioView::siteChanged() {
    // The one comparison per change: the header reads its result.
    const std::optional<LoomwrightSite>& site = model_.site();
    // Whole designs are compared, not edits counted, so a value that is changed and then set back
    // by hand clears the mark. Without a snapshot or a site the design counts as unmodified.
    isDesignModified_ = openedDesign_ && site && !sameDesign(SiteDesignPackage(openedDesignName, *site), *openedDesign_);
    refreshHeader();
    refreshPanel();
    refreshPreview();
}

void ThemeStudioView::refreshHeader() {
    const std::optional<LoomwrightSite>& site = model_.site();
    const QString title = site ? qstring(site->title) : QStringLiteral("Site");
    // The label may have room for just part of a long title, so the tooltip carries all of it.
    siteTitle_->setToolTip(title);
    siteTitle_->setText(title);
    modified_->setVisible(isDesignModified_);
    revert_->setEnabled(isDesignModified_);
}

void ThemeStudioView::refreshNavigation() {
    for (std::size_t index = 0; index < allStudioAreas.size(); ++index)
        areaButtons_[index]->setChecked(allStudioAreas[index] == studioArea_);
}

// Replaces the panel with a new one for `studioArea_`. The area's widgets are children of the
// panel and go with it, so what they hold beyond the model and `preview_` is lost on a change of
// area.
void ThemeStudioView::showPanel() {
    if (panel_) {
        panel_->hide();
        // Deleted from the event loop rather than at once, so code still running in one of its
        // widgets can finish. Hidden, it takes no room in the layout until then.
        panel_->deleteLater();
    }
    // These point into the old panel and must not outlive it. They also tell `refreshPanel` which
    // area is open, since the switch below sets just the ones for the new area.
    picker_ = nullptr;
    inspector_ = nullptr;
    wording_ = nullptr;
    themes_ = nullptr;
    brand_ = nullptr;
    code_ = nullptr;
    colors_ = nullptr;
    typography_ = nullptr;
    QWidget* content = scroll_->widget();
    panel_ = new QWidget(content);
    panel_->setObjectName(QStringLiteral("studio-panel-") + qstring(rawValue(studioArea_)));
    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    // The Code area opens with the site's code; the custom theme's has a heading of its own.
    const QString title =
        studioArea_ == ThemeStudioArea::code ? QStringLiteral("Site Code") : qstring(choice(studioArea_).label);
    column->addWidget(sectionTitle(title, areaDetail(studioArea_), panel_));
    switch (studioArea_) {
    // The one area with two linked parts: the picker chooses a section and the inspector edits it.
    // Both follow `preview_.selectedSection`, so coming back to this area shows the section chosen
    // last.
    case ThemeStudioArea::page: {
        picker_ = new VisualSectionPicker([this](WebPreviewDesignSection section) { selectVisualSection(section); },
                                          panel_);
        column->addWidget(picker_);
        auto* card = new RoundedPanel({.radius = 13,
                                       .fill = RoundedPanel::role(QPalette::Window),
                                       .outline = RoundedPanel::role(QPalette::WindowText, 0.18)},
                                      panel_);
        card->setObjectName(QStringLiteral("inspector-card"));
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(14, 14, 14, 14);
        inspector_ = new PageAreaInspector(model_, card);
        inspector_->setSection(preview_.selectedSection);
        cardLayout->addWidget(inspector_);
        column->addWidget(card);
        auto* defaults = new QPushButton(QStringLiteral("Use Theme Defaults"), panel_);
        defaults->setObjectName(QStringLiteral("use-theme-defaults"));
        connect(defaults, &QPushButton::clicked, this, [this] { model_.resetThemeAppearance(); });
        column->addWidget(defaults, 0, Qt::AlignLeft);
        break;
    }
    case ThemeStudioArea::wording:
        wording_ = new ThemeTextEditor(model_, panel_);
        column->addWidget(wording_);
        break;
    case ThemeStudioArea::colors:
        colors_ = new ColorsArea(model_, panel_);
        column->addWidget(colors_);
        break;
    case ThemeStudioArea::typography:
        typography_ = new TypographyArea(model_, panel_);
        column->addWidget(typography_);
        break;
    case ThemeStudioArea::brand:
        brand_ = new BrandArea(model_, panel_);
        column->addWidget(brand_);
        break;
    case ThemeStudioArea::themes:
        themes_ = new ThemesArea(model_, panel_);
        column->addWidget(themes_);
        break;
    case ThemeStudioArea::code:
        code_ = new CodeArea(model_, panel_);
        column->addWidget(code_);
        break;
    }
    // Index 0 is above the stretch; an old panel still waiting to be deleted slides down to index
    // 1.
    controlsLayout_->insertWidget(0, panel_);
    // The refresh that answers model changes also gives the new widgets their first one.
    refreshPanel();
}

// Pointers of areas that are not open are null, so this reaches just the open one.
void ThemeStudioView::refreshPanel() {
    if (picker_) picker_->setSelected(preview_.selectedSection);
    if (inspector_) {
        // The section is set first, so that `refresh` works with the chosen one.
        inspector_->setSection(preview_.selectedSection);
        inspector_->refresh();
    }
    if (wording_) wording_->refresh();
    if (themes_) themes_->refresh();
    if (brand_) brand_->refresh();
    if (code_) code_->refresh();
    if (colors_) colors_->refresh();
    if (typography_) typography_->refresh();
}

void ThemeStudioView::refreshPreview() { previewPane_->show(preview_); }

// Serves both the picker and a click in the page. The area changes first, so that picker and
// inspector exist when `refreshPanel` hands them the new section. A click on the footer while
// Colors is open builds the Page panel with the old section, then moves both parts and the preview
// to the footer.
void ThemeStudioView::selectVisualSection(WebPreviewDesignSection section) {
    setStudioArea(ThemeStudioArea::page);
    preview_.selectedSection = section;
    // The article section brings up the article page; the other sections bring up home, even if an
    // article was showing.
    preview_.page = section == WebPreviewDesignSection::article ? DesignPreviewPage::article : DesignPreviewPage::home;
    refreshPanel();
    refreshPreview();
}

void ThemeStudioView::setStudioArea(ThemeStudioArea area) {
    if (area != studioArea_) {
        studioArea_ = area;
        showPanel();
    }
    // Runs even when the area stays the same: a click on the checked button unchecks it, and this
    // checks it again.
    refreshNavigation();
}

void ThemeStudioView::setPreviewPage(DesignPreviewPage page) {
    preview_.page = page;
    refreshPreview();
}

void ThemeStudioView::setPreviewDevice(PreviewDevice device) {
    preview_.device = device;
    refreshPreview();
}

void ThemeStudioView::reloadPreview() {
    // A higher token makes the preview's values differ from those last sent, so the page gets them
    // again although its address is the same.
    ++preview_.reloadToken;
    refreshPreview();
}

// Asks before reverting and returns at once; the answer arrives through `finished`. Nothing
// happens when the design is unmodified or an alert is already open.
void ThemeStudioView::confirmRevert() {
    if (!isDesignModified_ || revertConfirmation_) return;
    auto* alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("revert-confirmation"));
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(QStringLiteral("Revert design changes?"));
    alert->setInformativeText(QStringLiteral("Layout, colors and typography will return to how they looked when "
                                             "Design was opened. Content, navigation, logo, browser icon and "
                                             "publishing settings will not change."));
    giveAlertReadingWidth(*alert);
    // Kept to be compared with the clicked button. Escape counts as Cancel, the one button with
    // the reject role, so it leaves the design as it is.
    QPushButton* revert = alert->addButton(QStringLiteral("Revert"), QMessageBox::DestructiveRole);
    alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // The alert deletes itself after closing, so `revertConfirmation_` has to be cleared in the
    // handler below; otherwise no second alert could open.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    revertConfirmation_ = alert;
    connect(alert, &QMessageBox::finished, this, [this, alert, revert] {
        const bool confirmed = alert->clickedButton() == revert;
        revertConfirmation_ = nullptr;
        // The snapshot is kept after it is applied, so later changes can be reverted to the same
        // design.
        if (confirmed && openedDesign_) model_.applyDesign(*openedDesign_);
    });
    alert->open();
}

// Returns null for an area that `allStudioAreas` does not list.
QAbstractButton* ThemeStudioView::areaButton(ThemeStudioArea area) const {
    for (std::size_t index = 0; index < allStudioAreas.size(); ++index)
        if (allStudioAreas[index] == area) return areaButtons_[index];
    return nullptr;
}

}  // namespace loomwright
