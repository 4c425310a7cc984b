#pragma once

#include <QWidget>

namespace loomwright {

// The permissions a Cloudflare API token needs, in three caption lines: shown on the token
// step of the connection sheet and beside the settings window's manual connection fields.
class CloudflareTokenHelp : public QWidget {
    Q_OBJECT

public:
    explicit CloudflareTokenHelp(QWidget* parent = nullptr);
};

}  // namespace loomwright
