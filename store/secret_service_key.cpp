// Before any Qt header: GLib names a member "signals", which Qt defines as a word.
#include <libsecret/secret.h>

#include "secret_service_key.h"

#include <dlfcn.h>
#include <sodium.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <type_traits>

namespace tovik {

namespace {

// The read gives up after this: the keychain library's own read, which
// waits as long as the service needs, then decides.
constexpr auto kReadDeadline = std::chrono::seconds(1);

// The few calls of libsecret, GIO and GLib this read makes, loaded when it
// runs: linking libsecret would load it and its six dependencies before
// main, on the way to the first paint. It is never unloaded: it registers
// GObject types, which cannot go away, and the keychain library loads it
// the same way.
struct TSecretCalls {
    decltype(&secret_service_get_type) ServiceType = nullptr;
    decltype(&secret_service_open_sync) Open = nullptr;
    decltype(&secret_service_search_sync) Search = nullptr;
    decltype(&secret_item_get_locked) Locked = nullptr;
    decltype(&secret_item_get_secret) Secret = nullptr;
    decltype(&secret_item_load_secret_sync) LoadSecret = nullptr;
    decltype(&secret_value_get) ValueBytes = nullptr;
    decltype(&secret_value_get_content_type) ContentType = nullptr;
    decltype(&secret_value_unref) ValueUnref = nullptr;
    decltype(&g_cancellable_new) NewCancellable = nullptr;
    decltype(&g_cancellable_cancel) Cancel = nullptr;
    decltype(&g_main_context_new) NewContext = nullptr;
    decltype(&g_main_context_push_thread_default) PushContext = nullptr;
    decltype(&g_main_context_pop_thread_default) PopContext = nullptr;
    decltype(&g_main_context_iteration) Iterate = nullptr;
    decltype(&g_main_context_unref) ContextUnref = nullptr;
    decltype(&g_hash_table_new) NewTable = nullptr;
    decltype(&g_hash_table_insert) Insert = nullptr;
    decltype(&g_hash_table_unref) TableUnref = nullptr;
    decltype(&g_list_free_full) FreeList = nullptr;
    decltype(&g_object_unref) ObjectUnref = nullptr;
    decltype(&g_error_free) FreeError = nullptr;
    decltype(&g_str_hash) StrHash = nullptr;
    decltype(&g_str_equal) StrEqual = nullptr;

    // Null when the library or one of its calls is missing.
    static std::unique_ptr<TSecretCalls> Load() {
        void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        auto calls = std::make_unique<TSecretCalls>();
        bool all = true;
        const auto resolve = [&](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
            all = all && call;
        };
        resolve(calls->ServiceType, "secret_service_get_type");
        resolve(calls->Open, "secret_service_open_sync");
        resolve(calls->Search, "secret_service_search_sync");
        resolve(calls->Locked, "secret_item_get_locked");
        resolve(calls->Secret, "secret_item_get_secret");
        resolve(calls->LoadSecret, "secret_item_load_secret_sync");
        resolve(calls->ValueBytes, "secret_value_get");
        resolve(calls->ContentType, "secret_value_get_content_type");
        resolve(calls->ValueUnref, "secret_value_unref");
        resolve(calls->NewCancellable, "g_cancellable_new");
        resolve(calls->Cancel, "g_cancellable_cancel");
        resolve(calls->NewContext, "g_main_context_new");
        resolve(calls->PushContext, "g_main_context_push_thread_default");
        resolve(calls->PopContext, "g_main_context_pop_thread_default");
        resolve(calls->Iterate, "g_main_context_iteration");
        resolve(calls->ContextUnref, "g_main_context_unref");
        resolve(calls->NewTable, "g_hash_table_new");
        resolve(calls->Insert, "g_hash_table_insert");
        resolve(calls->TableUnref, "g_hash_table_unref");
        resolve(calls->FreeList, "g_list_free_full");
        resolve(calls->ObjectUnref, "g_object_unref");
        resolve(calls->FreeError, "g_error_free");
        resolve(calls->StrHash, "g_str_hash");
        resolve(calls->StrEqual, "g_str_equal");
        return all ? std::move(calls) : nullptr;
    }
};

// Each of libsecret's objects is let go of with its own call.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(gpointer)>;

// A table of attributes.
struct TFreeTable {
    const TSecretCalls* Calls;
    void operator()(GHashTable* table) const { Calls->TableUnref(table); }
};

// A list of items goes with the items in it.
struct TFreeItems {
    const TSecretCalls* Calls;
    void operator()(GList* items) const { Calls->FreeList(items, Calls->ObjectUnref); }
};
using TOwnedItems = std::unique_ptr<GList, TFreeItems>;

// A main context of this thread's own for the read, so that nothing of it
// is dispatched by the window's thread, which runs the default one. What
// the connection's objects leave to be done once they are gone (freeing
// their signal subscriptions) is done before it goes.
class TThreadContext {
public:
    explicit TThreadContext(const TSecretCalls& calls) : Calls_(calls), Context_(calls.NewContext()) {
        calls.PushContext(Context_);
    }
    ~TThreadContext() {
        while (Calls_.Iterate(Context_, FALSE)) {
        }
        Calls_.PopContext(Context_);
        Calls_.ContextUnref(Context_);
    }
    TThreadContext(const TThreadContext&) = delete;
    TThreadContext& operator=(const TThreadContext&) = delete;

private:
    const TSecretCalls& Calls_;
    GMainContext* Context_;
};

// Cancels the read's calls once the deadline passes.
class TDeadline {
public:
    TDeadline(const TSecretCalls& calls, std::chrono::milliseconds after)
        : Calls_(calls), Cancellable_(calls.NewCancellable(), calls.ObjectUnref), Watch_([this, after] {
              if (!FinishedWithin(after)) Calls_.Cancel(Cancellable_.get());
          }) {}
    ~TDeadline() {
        {
            std::lock_guard lock(Mutex_);
            Finished_ = true;
        }
        Done_.notify_one();
        Watch_.join();
    }
    TDeadline(const TDeadline&) = delete;
    TDeadline& operator=(const TDeadline&) = delete;

    GCancellable* Cancellable() const { return Cancellable_.get(); }

private:
    bool FinishedWithin(std::chrono::milliseconds after) {
        std::unique_lock lock(Mutex_);
        return Done_.wait_for(lock, after, [this] { return Finished_; });
    }

    const TSecretCalls& Calls_;
    TOwned<GCancellable> Cancellable_;
    std::mutex Mutex_;
    std::condition_variable Done_;
    bool Finished_ = false;
    std::thread Watch_;  // last: it uses the members above
};

// What a search for one entry found.
enum class TFound { Nothing, Item, Failed };

// A proxy of the service with a session for reading secrets, of this read
// alone (on the process's session bus connection). Each of its calls is
// cancelled with `cancellable`.
class TSecretService {
public:
    TSecretService(const TSecretCalls& calls, GCancellable* cancellable) : Calls_(calls), Cancellable_(cancellable) {
        GError* error = nullptr;
        Service_ = calls.Open(calls.ServiceType(), nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
        if (error) calls.FreeError(error);
    }
    ~TSecretService() {
        if (Service_) Calls_.ObjectUnref(Service_);
    }
    TSecretService(const TSecretService&) = delete;
    TSecretService& operator=(const TSecretService&) = delete;

    bool Connected() const { return Service_ != nullptr; }

    // The item the keychain library's lookup would take (an unlocked one
    // first) into `items`, without its secret.
    TFound Find(const std::string& service, const std::string& entry, const char* type, TOwnedItems& items) const {
        const std::unique_ptr<GHashTable, TFreeTable> attributes(Calls_.NewTable(Calls_.StrHash, Calls_.StrEqual),
                                                                 TFreeTable{&Calls_});
        Calls_.Insert(attributes.get(), const_cast<char*>("user"), const_cast<char*>(entry.c_str()));
        Calls_.Insert(attributes.get(), const_cast<char*>("server"), const_cast<char*>(service.c_str()));
        Calls_.Insert(attributes.get(), const_cast<char*>("type"), const_cast<char*>(type));
        GError* error = nullptr;
        GList* found = Calls_.Search(Service_, nullptr, attributes.get(), SECRET_SEARCH_NONE, Cancellable_, &error);
        items = TOwnedItems(found, TFreeItems{&Calls_});
        if (error) {
            Calls_.FreeError(error);
            return TFound::Failed;
        }
        return found ? TFound::Item : TFound::Nothing;
    }

    // Loads the item's secret; false when it could not be had.
    bool LoadSecret(SecretItem* item) const {
        GError* error = nullptr;
        const bool loaded = Calls_.LoadSecret(item, Cancellable_, &error);
        if (error) Calls_.FreeError(error);
        return loaded && !error;
    }

private:
    const TSecretCalls& Calls_;
    GCancellable* Cancellable_;
    SecretService* Service_ = nullptr;
};

// The secret of an unlocked item that the keychain library stored in
// binary form: a text value without a nul (as that library stores and takes
// it), decoded from base64 as it decodes it.
std::optional<QByteArray> BinarySecret(const TSecretCalls& calls, const TSecretService& secrets, SecretItem* item) {
    if (calls.Locked(item) || !secrets.LoadSecret(item)) return std::nullopt;
    const TOwned<SecretValue> value(calls.Secret(item), calls.ValueUnref);
    if (!value) return std::nullopt;
    const gchar* type = calls.ContentType(value.get());
    gsize length = 0;
    const gchar* bytes = calls.ValueBytes(value.get(), &length);
    if (!type || std::strcmp(type, "text/plain") != 0 || std::memchr(bytes, '\0', length)) return std::nullopt;
    QByteArray encoded(bytes, static_cast<qsizetype>(length));
    QByteArray decoded = QByteArray::fromBase64(encoded);
    sodium_memzero(encoded.data(), static_cast<size_t>(encoded.size()));
    return decoded;
}

std::optional<QByteArray> ReadEntry(const TSecretCalls& calls, const std::string& service, const std::string& entry) {
    const TThreadContext context(calls);
    const TDeadline deadline(calls, kReadDeadline);
    const TSecretService secrets(calls, deadline.Cancellable());
    if (!secrets.Connected()) return std::nullopt;
    // The library reads a text entry first: with one there, it decides.
    TOwnedItems found(nullptr, TFreeItems{&calls});
    if (secrets.Find(service, entry, "plaintext", found) != TFound::Nothing) return std::nullopt;
    if (secrets.Find(service, entry, "base64", found) != TFound::Item) return std::nullopt;
    return BinarySecret(calls, secrets, static_cast<SecretItem*>(found->data));
}

bool Contains(const char* variable, std::string_view part) {
    const char* value = std::getenv(variable);
    return value && std::string_view(value).find(part) != std::string_view::npos;
}

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// libsecret's own calls, which the keychain library makes, may use a file
// of their own instead of the service: in a sandbox, or when told to.
bool LibsecretUsesTheService() {
    if (const char* backend = std::getenv("SECRET_BACKEND");
        backend && *backend && std::strcmp(backend, "service") != 0)
        return false;
    std::error_code error;
    return !std::getenv("SNAP_NAME") && !std::filesystem::exists("/.flatpak-info", error);
}

}  // namespace

bool KeychainLibraryUsesSecretService() {
    // A choice made for the library, which later versions of it follow,
    // leaves it unsure; and on KDE it prefers the wallet when one answers.
    if (Set("QTKEYCHAIN_BACKEND")) return false;
    if (Contains("XDG_CURRENT_DESKTOP", "KDE") || Contains("DESKTOP_SESSION", "kde") ||
        Contains("DESKTOP_SESSION", "plasma") || Set("KDE_FULL_SESSION") || Set("KDE_SESSION_VERSION"))
        return false;
    return LibsecretUsesTheService();
}

std::optional<QByteArray> ReadSecretServiceEntry(const std::string& service, const std::string& entry, size_t size) {
    try {
        const std::unique_ptr<TSecretCalls> calls = TSecretCalls::Load();
        if (!calls) return std::nullopt;
        std::optional<QByteArray> secret = ReadEntry(*calls, service, entry);
        if (secret && static_cast<size_t>(secret->size()) == size) return secret;
        if (secret) sodium_memzero(secret->data(), static_cast<size_t>(secret->size()));
    } catch (const std::exception&) {
        // out of memory or threads: the keychain library reads it
    }
    return std::nullopt;
}

}  // namespace tovik
