#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace loomwright {

// A modal alert as the model asks for it. The first button is the default; the answer
// names the button by its position.
struct AlertRequest {
    enum class Style { informational, warning, critical };

    struct TextField {
        QString placeholder;
        QString text;
        // Width in pixels; 0 lets the dialog choose.
        int width = 0;
        // Typing is hidden (passwords).
        bool secure = false;
        bool operator==(const TextField&) const = default;
    };

    struct Checkbox {
        QString title;
        bool checked = false;
        bool operator==(const Checkbox&) const = default;
    };

    Style style = Style::informational;
    QString message;
    QString informativeText;
    QStringList buttons;
    std::optional<TextField> textField;
    std::optional<Checkbox> checkbox;
    // A second field under the first (a password's confirmation); only with `textField`.
    // The two stand 8 pixels apart, the first one focused.
    std::optional<TextField> secondTextField;
    // The alert comes up on its own, when work in the background ends, not as the answer to
    // something the person just did: the keys they type go on into the field they were typing
    // in, and answer nothing, until they turn to the alert (a click on it, or Return, Escape
    // or Tab once they have stopped typing). Clicks answer at once.
    bool arrivesUnasked = false;
    bool operator==(const AlertRequest&) const = default;
};

struct AlertResponse {
    // Index into the request's buttons; -1 when the alert was closed without a button.
    int button = -1;
    QString text;
    bool checkboxChecked = false;
    // The second field's text.
    QString secondText;
    bool operator==(const AlertResponse&) const = default;
};

// An open panel. `nameFilters` are Qt's "JSON files (*.json)" form, whose patterns match
// names without regard to case ("*.jpg" takes "photo.JPG" and "photo.Jpg"); empty imposes none.
struct OpenPanelRequest {
    QString title;
    QString message;
    QStringList nameFilters;
    bool chooseFiles = true;
    bool chooseFolders = false;
    bool multiple = false;
    bool operator==(const OpenPanelRequest&) const = default;
};

struct SavePanelRequest {
    QString title;
    QString message;
    QStringList nameFilters;
    QString proposedName;
    // Added, without its dot, to a name typed without any extension; empty adds none.
    QString defaultSuffix;
    bool operator==(const SavePanelRequest&) const = default;
};

// Everything the model asks of the person at the window: alerts, prompts and file panels.
// All calls are modal and made on the main thread. The program shows Qt dialogs; tests
// answer from a script and keep every request.
class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    virtual AlertResponse runAlert(const AlertRequest& request) = 0;
    // The chosen items, or empty when the person cancelled. A chosen folder's path ends
    // with a separator, so that callers can tell folders from files without asking the disk.
    virtual std::vector<std::filesystem::path> runOpenPanel(const OpenPanelRequest& request) = 0;
    // The chosen destination, or none when the person cancelled.
    virtual std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest& request) = 0;
};

}  // namespace loomwright
