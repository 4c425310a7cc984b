/*
 * Dims the parent widget and centres a card on it that mirrors the model's work fields. Each of
 * the connected model signals runs refresh(), which rewrites the card, decides whether Escape is
 * to be caught, and shows or hides the overlay. One eventFilter() serves two purposes: installed
 * on the parent, it keeps the overlay at full size and on top; installed on the application while
 * work can be stopped, it turns Escape into a click on the stop button. Both the button and the
 * key therefore end in the same model call.
 */
#include "app/window/WorkingOverlay.h"

#include <memory>

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include "app/model/AppModel.h"
#include "app/widgets/ActivitySpinner.h"
#include "app/widgets/QtText.h"
#include "app/widgets/RoundedPanel.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// The activity mark: a rounded square tinted with the accent colour under a spinner.
class ActivityTile : public QWidget {
public:
    explicit ActivityTile(QWidget* parent) : QWidget(parent) {
        setFixedSize(58, 58);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ActivitySpinner(30, this), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The accent is taken from the palette at each paint, so a changed palette shows at the
        // next repaint without any stored colour to update.
        QColor tint = TextStyles::accent(palette());
        tint.setAlphaF(0.12f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(shape, tint);
    }
};

QLabel* centredLabel(QWidget* parent) {
    auto* label = showingPlainText(new QLabel(parent));
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Takes a fraction, not a percentage: ICU's percent format multiplies by 100 itself, so 0.43 gives
// "43%" in English.
QString WorkingOverlay::percentText(double progress) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(QLocale().bcp47Name().toUtf8().constData());
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(locale, status));
    // Without a usable ICU format the text is still produced, only not localised: 0.43 becomes 43
    // with a plain percent sign.
    if (U_FAILURE(status) || !format) return QString::number(qRound(progress * 100)) + QLatin1Char('%');
    format->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    format->format(progress, text);
    // ICU and Qt both hold UTF-16 in 16-bit units, so the buffer can be read as QChar without
    // conversion. The length is passed because the buffer need not end in a null, and QString
    // makes its own copy before the ICU string goes.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The parent must not be null: it is filtered for events and measured below.
WorkingOverlay::WorkingOverlay(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("workingOverlay"));
    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);

    // The card: its material, rounded corners and faint outline.
    card_ = new RoundedPanel({.radius = 20,
                              .fill = RoundedPanel::role(QPalette::Window),
                              .outline = [](const QPalette&) { return QColor(255, 255, 255, 31); }},
                             this);
    card_->setFixedWidth(cardWidth);
    auto* shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setColor(QColor(0, 0, 0, 56));
    shadow->setBlurRadius(28);
    shadow->setOffset(0, 12);
    card_->setGraphicsEffect(shadow);
    outer->addWidget(card_);

    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(16);
    column->addWidget(new ActivityTile(card_), 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    title_ = centredLabel(card_);
    title_->setObjectName(QStringLiteral("workTitle"));
    title_->setFont(TextStyles::headline());
    detail_ = centredLabel(card_);
    detail_->setObjectName(QStringLiteral("workDetail"));
    detail_->setFont(TextStyles::callout());
    TextStyles::setSecondary(detail_);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    column->addLayout(texts);

    // The bar and its percentage share one container, so refresh() can hide both with one call
    // when the progress is unknown.
    progressRow_ = new QWidget(card_);
    auto* progressColumn = new QVBoxLayout(progressRow_);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(6);
    progress_ = new QProgressBar(progressRow_);
    progress_->setObjectName(QStringLiteral("workProgress"));
    // Steps of a tenth of a percent let the bar move more smoothly than the whole percentages
    // under it.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    percent_ = centredLabel(progressRow_);
    percent_->setObjectName(QStringLiteral("workPercent"));
    // Digits of even width, so that the percentage does not jitter as it counts up.
    QFont digits = TextStyles::caption();
    digits.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    digits.setStyleHint(QFont::TypeWriter);
    percent_->setFont(digits);
    TextStyles::setTertiary(percent_);
    progressColumn->addWidget(progress_);
    progressColumn->addWidget(percent_);
    column->addWidget(progressRow_);

    stop_ = new QPushButton(QStringLiteral("Stop Publishing"), card_);
    stop_->setObjectName(QStringLiteral("stopPublishing"));
    stop_->setAccessibleName(QStringLiteral("Stop publishing"));
    stop_->setToolTip(QStringLiteral("Stops before Cloudflare creates the published version."));
    connect(stop_, &QPushButton::clicked, this, [this] { model_.cancelCurrentWork(); });
    column->addWidget(stop_, 0, Qt::AlignHCenter);

    for (auto signal : {&AppModel::isWorkingChanged, &AppModel::workTitleChanged, &AppModel::workDetailChanged,
                        &AppModel::workProgressChanged, &AppModel::canCancelWorkChanged}) {
        connect(&model_, signal, this, [this] { refresh(); });
    }
    // The overlay is not in a layout of its parent, so it has to watch the parent's resizes
    // itself. The call below covers the size the parent already has.
    parent->installEventFilter(this);
    coverParent();
    refresh();
}

void WorkingOverlay::refresh() {
    title_->setText(QString::fromStdString(model_.workTitle()));
    detail_->setText(QString::fromStdString(model_.workDetail()));
    detail_->setVisible(!model_.workDetail().empty());
    const std::optional<double> progress = model_.workProgress();
    progressRow_->setVisible(progress.has_value());
    if (progress) {
        // Values out of range are pulled in before use: 1.3 fills the bar and reads as 100
        // percent. Within range, 0.4237 sets the bar to 424 of 1000.
        const double clamped = std::clamp(*progress, 0.0, 1.0);
        progress_->setValue(int(std::lround(clamped * 1000)));
        percent_->setText(percentText(clamped));
        progressRow_->setAccessibleName(title_->text());
        progressRow_->setAccessibleDescription(percent_->text());
    }
    stop_->setVisible(model_.canCancelWork());
    stop_->setEnabled(model_.canCancelWork());

    const bool working = model_.isWorking();
    // Both conditions are needed, so that Escape goes back to the window's own widgets as soon as
    // the work ends or can no longer be stopped.
    takeEscape(working && model_.canCancelWork());
    setVisible(working);
    // The overlay takes no keyboard focus: what is typed meanwhile goes on reaching the
    // widget that had it (the entry's body, most of all), and nothing else gets it after.
    if (working) raise();
}

void WorkingOverlay::coverParent() { setGeometry(parentWidget()->rect()); }

// Escape is not a shortcut of the Stop button: a screen under the overlay may hold one of
// its own (the Theme Studio's Content button), and two shortcuts of one key in one window
// cancel each other out. So while the work can be stopped, the overlay reads Escape before
// any widget of its window does, whichever has the focus.
void WorkingOverlay::takeEscape(bool taking) {
    // refresh() calls this on every change, so it must do nothing when the state is unchanged.
    // Installing the filter again would move it ahead of the application's other filters.
    if (taking == takesEscape_) return;
    takesEscape_ = taking;
    if (taking) {
        QCoreApplication::instance()->installEventFilter(this);
        return;
    }
    QCoreApplication::instance()->removeEventFilter(this);
}

bool WorkingOverlay::isEscapeInThisWindow(QObject* watched, QEvent* event) const {
    // These two types are the ones of interest, and both are delivered as QKeyEvent, which is what
    // makes the cast below valid.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is ignored, but Escape with Shift, Ctrl or another modifier is left alone.
    if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    // An application filter sees events for every window. A dialog is a window of its own, so
    // Escape pressed there still reaches the dialog. Objects that are not widgets are passed over
    // too.
    return widget && widget->window() == window();
}

bool WorkingOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (takesEscape_ && isEscapeInThisWindow(watched, event)) {
        // Accepting the override keeps every shortcut out of it; the key press that follows stops.
        event->accept();
        // Holding the key down clicks once: the repeats are swallowed but do not press the button
        // again.
        if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            stop_->animateClick();
        }
        // Returning true ends delivery, so the focused widget sees neither the override nor the
        // key press.
        return true;
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize) coverParent();
    // Qt stacks a new child above its siblings, so a screen added during the work would otherwise
    // cover the overlay.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible()) raise();
    return QWidget::eventFilter(watched, event);
}

void WorkingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // An alpha of 51 out of 255 darkens what lies beneath by a fifth; the card is a child widget
    // and is painted on top of this.
    painter.fillRect(rect(), QColor(0, 0, 0, 51));
}

}  // namespace loomwright
