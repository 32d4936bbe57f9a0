/*
 * Runs SQL over one SQLite connection and turns a failure to open, compile, step or execute into a
 * DbError. Prepare lends out the cached statement for a text, or a private one while that is busy;
 * the caller binds, steps, then reads columns of the current row. A Statement must be destroyed
 * before its Database, because it points at the connection and at the cache's mark.
 */
#include "dev_db.h"

#include <sqlite3.h>

namespace tovik::dev {

namespace {

sqlite3_stmt* Compile(sqlite3* db, const std::string& sql, unsigned flags) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, flags, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw DbError(sqlite3_errmsg(db));
    }
    return stmt;
}

}  // namespace

Statement::Statement(sqlite3* db, sqlite3_stmt* compiled, bool* inUse) : Db_(db), Stmt_(compiled), InUse_(inUse) {
    if (InUse_) *InUse_ = true;
}

Statement::~Statement() {
    if (!InUse_) {
        sqlite3_finalize(Stmt_);
        return;
    }
    // The mark is dropped last, once the statement is rewound and holds no values from this use.
    sqlite3_reset(Stmt_);
    sqlite3_clear_bindings(Stmt_);
    *InUse_ = false;
}

Statement& Statement::Bind(int index, int64_t value) {
    sqlite3_bind_int64(Stmt_, index, value);
    return *this;
}

Statement& Statement::Bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller may pass a temporary string.
    sqlite3_bind_text(Stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindNull(int index) {
    sqlite3_bind_null(Stmt_, index);
    return *this;
}

Statement& Statement::Bind(int index, const std::optional<int64_t>& value) {
    return value ? Bind(index, *value) : BindNull(index);
}

bool Statement::Step() {
    int rc = sqlite3_step(Stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DbError(sqlite3_errmsg(Db_));
}

void Statement::Run() {
    while (Step()) {
    }
}

int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(Stmt_, column);
}

std::string Statement::Text(int column) const {
    // The text is fetched before its size, since converting a column to text can change its byte
    // count.
    const auto* text = sqlite3_column_text(Stmt_, column);
    int size = sqlite3_column_bytes(Stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string();
}

std::optional<int64_t> Statement::OptionalInt(int column) const {
    if (sqlite3_column_type(Stmt_, column) == SQLITE_NULL) return std::nullopt;
    return Int(column);
}

Database::Database(const std::string& path) {
    if (sqlite3_open(path.c_str(), &Db_) != SQLITE_OK) {
        // A constructor that throws gets no destructor call, so the handle is closed here, after
        // its message is copied.
        std::string message = Db_ ? sqlite3_errmsg(Db_) : "out of memory";
        sqlite3_close(Db_);
        throw DbError("Could not open " + path + ": " + message);
    }
    sqlite3_busy_timeout(Db_, 2000);
}

Database::~Database() {
    // SQLite will not close a connection that still has unfinalized statements.
    for (auto& [sql, compiled] : Cache_) sqlite3_finalize(compiled.Stmt);
    sqlite3_close(Db_);
}

Statement Database::Prepare(const std::string& sql) {
    auto [found, added] = Cache_.try_emplace(sql);
    if (added) {
        try {
            found->second.Stmt = Compile(Db_, sql, SQLITE_PREPARE_PERSISTENT);
        } catch (const DbError&) {
            // Left in place, the entry would give the next caller a null statement.
            Cache_.erase(found);
            throw;
        }
    }
    if (found->second.InUse) return Statement(Db_, Compile(Db_, sql, 0), nullptr);
    // Growing an unordered_map does not move its elements, so this pointer stays valid as other
    // texts are added.
    return Statement(Db_, found->second.Stmt, &found->second.InUse);
}

void Database::Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(Db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DbError(message);
    }
}

int64_t Database::LastInsertId() const {
    return sqlite3_last_insert_rowid(Db_);
}

}  // namespace tovik::dev
