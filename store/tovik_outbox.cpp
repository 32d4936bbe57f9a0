#include "tovik_outbox.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "sealed_file.h"
#include "tovik_json.h"
#include "tovik_models.h"

namespace tovik {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr size_t kMaxOutboxBytes = size_t{4} << 20;
constexpr const char* kAdd = "add";
constexpr const char* kFinish = "finish";

std::string DocumentText(const TPendingChanges& changes) {
    ordered_json list = ordered_json::array();
    for (const TPendingChange& change : changes) {
        ordered_json entry = ordered_json::object();
        const bool add = change.Kind == TPendingChange::TKind::Add;
        entry["kind"] = add ? kAdd : kFinish;
        entry["title"] = change.Title;
        if (add)
            entry["due"] = change.Due;
        else
            entry["id"] = change.Id;
        list.push_back(std::move(entry));
    }
    ordered_json document = ordered_json::object();
    document["changes"] = std::move(list);
    return WriteJson(document);
}

TPendingChange ChangeFromJson(const json* entry) {
    TPendingChange change;
    const std::string kind = JStr(entry, "kind", "");
    if (kind != kAdd && kind != kFinish) throw EJsonConversion("a waiting change of an unknown kind");
    change.Kind = kind == kAdd ? TPendingChange::TKind::Add : TPendingChange::TKind::Finish;
    change.Title = JStr(entry, "title", "");
    change.Due = JStr(entry, "due", "");
    change.Id = JInt(entry, "id", 0);
    return change;
}

bool ReadDocument(const std::string& text, TPendingChanges& changes) {
    try {
        const json document = json::parse(text);
        if (!document.is_object() || !document.contains("changes") || !document["changes"].is_array()) return false;
        changes = ReadObjects(&document, "changes", &ChangeFromJson);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string TOutbox::Folder() {
    // XDG_DATA_HOME counts only as an absolute path; otherwise ~/.local/share.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/TovikTodo";
    const char* home = std::getenv("HOME");
    std::string folder = home ? home : "";
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + ".local/share/TovikTodo";
}

std::string TOutbox::PathFor(const std::string& email) {
    return AccountFilePath(Folder(), "waiting-", email);
}

TFileBinding TOutbox::Expected(const std::string& email) const {
    return Binder_ ? Binder_->Expected(TFileKind::Waiting, email) : TFileBinding{TFileKind::Waiting, 0, 0};
}

bool TOutbox::Read(const std::string& email, TPendingChanges& changes) const {
    changes.clear();
    std::string text;
    const TSealedRead read = ReadSealedFile(*Protector_, PathFor(email), kMaxOutboxBytes, Expected(email), text);
    if (read == TSealedRead::Missing) return true;
    if (read == TSealedRead::NoKey) return false;
    if ((read == TSealedRead::Opened || read == TSealedRead::OpenedOldForm) && ReadDocument(text, changes)) {
        if (read == TSealedRead::OpenedOldForm) Write(email, changes);  // bound from now on
        return true;
    }
    changes.clear();
    MoveAside(email);
    return false;
}

bool TOutbox::Write(const std::string& email, const TPendingChanges& changes) const {
    if (changes.empty()) {
        Remove(email);
        return true;
    }
    const std::string text = DocumentText(changes);
    const auto write = [&](const TFileBinding& binding) {
        return WriteSealedFile(*Protector_, Folder(), PathFor(email), binding, text);
    };
    if (!Binder_) return write(Expected(email));
    return Binder_->WriteNext(TFileKind::Waiting, email, true, write);
}

bool TOutbox::Remove(const std::string& email) {
    return RemoveFile(PathFor(email));
}

void TOutbox::RemoveAll(const std::string& email) {
    Remove(email);
    RemoveFile(PathFor(email) + kAsideSuffix);
}

bool TOutbox::MoveAside(const std::string& email) {
    return MoveFileAside(PathFor(email), kAsideSuffix);
}

}  // namespace tovik
