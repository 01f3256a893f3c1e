// The sign-in screen's side of QR sign-in: the qr-login channel lives from the screen's opening
// to its leaving. Each client_id frame makes a new QR text (told as the update
// {"type": "auth.qrText", "text"}); the token frame stores the token set, refreshes the account
// and tells {"type": "auth.qrSignedIn"} (the UI closes the sheet and reloads the page). The QR
// path sets no safe sign-in flag, push identity, week start or key pair.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "net/api_context.h"
#include "net/channel_open.h"

namespace corvexa::account {

inline constexpr std::string_view kQrTextUpdate = "auth.qrText";
inline constexpr std::string_view kQrSignedInUpdate = "auth.qrSignedIn";

class QrLoginWaiter {
  public:
    QrLoginWaiter(net::ApiContext& api, net::ChannelContext& channels);
    QrLoginWaiter(const QrLoginWaiter&) = delete;
    QrLoginWaiter& operator=(const QrLoginWaiter&) = delete;
    QrLoginWaiter(QrLoginWaiter&&) = delete;
    QrLoginWaiter& operator=(QrLoginWaiter&&) = delete;
    ~QrLoginWaiter() { stop(); }

    // Opens the channel for a screen showing this device id and session name (a running one is
    // closed first). Error: no server to open it on.
    Task<Result<Done>> start(std::string device_id, std::string session_name);
    // Closes the channel; nothing it receives later is handled.
    void stop();

    // The QR text of the last client_id; nothing before the first.
    [[nodiscard]] std::optional<std::string> qr_text() const;

    struct State;  // public only for the implementation file

  private:
    std::shared_ptr<State> state_;
};

}  // namespace corvexa::account
