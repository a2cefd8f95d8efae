// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message boxes the core shows, recorded and answered with OK for the life of the object.
#include "core/hooks.h"

#include <string>
#include <vector>

struct RecordedMessage {
    core::MessageKind kind;
    std::string text;
    core::MessageButtons buttons;
};

class RecordedMessages {
public:
    RecordedMessages() {
        core::SetMessageHook(
            [this](core::MessageKind kind, const std::string& text, core::MessageButtons buttons) {
                messages.push_back({kind, text, buttons});
                return core::MessageResult::Ok;
            });
    }
    ~RecordedMessages() { core::SetMessageHook(nullptr); }
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;

    // The texts shown, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& message : messages) {
            texts.push_back(message.text);
        }
        return texts;
    }

    std::vector<RecordedMessage> messages;
};

// The message of a file that could not be opened.
inline std::string OpenFailureText(int error, const std::string& path) {
    return std::to_string(error) + "  Erreur d'ouverture du fichier " + path;
}
