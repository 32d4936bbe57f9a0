#include "dev_db.h"

#include <cstring>

#include <sqlite3.h>

namespace tovik::dev {

Statement::Statement(sqlite3* db, const std::string& sql) : Db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &Stmt_, nullptr) != SQLITE_OK) throw DbError(sqlite3_errmsg(db));
}

Statement::~Statement() {
    sqlite3_finalize(Stmt_);
}

Statement& Statement::Bind(int index, int64_t value) {
    sqlite3_bind_int64(Stmt_, index, value);
    return *this;
}

Statement& Statement::Bind(int index, const std::string& value) {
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
    const auto* text = sqlite3_column_text(Stmt_, column);
    int size = sqlite3_column_bytes(Stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string();
}

int Statement::Column(const char* name) const {
    for (int column = 0; column < sqlite3_column_count(Stmt_); ++column)
        if (std::strcmp(sqlite3_column_name(Stmt_, column), name) == 0) return column;
    throw DbError(std::string("No column ") + name + " in the result.");
}

std::optional<int64_t> Statement::OptionalInt(int column) const {
    if (sqlite3_column_type(Stmt_, column) == SQLITE_NULL) return std::nullopt;
    return Int(column);
}

Database::Database(const std::string& path) {
    if (sqlite3_open(path.c_str(), &Db_) != SQLITE_OK) {
        std::string message = Db_ ? sqlite3_errmsg(Db_) : "out of memory";
        sqlite3_close(Db_);
        throw DbError("Could not open " + path + ": " + message);
    }
    sqlite3_busy_timeout(Db_, 2000);
}

Database::~Database() {
    sqlite3_close(Db_);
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
