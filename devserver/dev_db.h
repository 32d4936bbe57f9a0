// A thin RAII layer over SQLite: one connection, prepared statements with
// bound parameters only (no SQL is ever built from request data).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace tovik::dev {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, const std::string& value);
    Statement& BindNull(int index);
    Statement& Bind(int index, const std::optional<int64_t>& value);

    bool Step();  // true while a row is available
    void Run();   // steps to the end

    int64_t Int(int column) const;
    std::string Text(int column) const;
    std::optional<int64_t> OptionalInt(int column) const;
    // The same by the column's name in the statement's result.
    int64_t Int(const char* name) const { return Int(Column(name)); }
    std::string Text(const char* name) const { return Text(Column(name)); }
    std::optional<int64_t> OptionalInt(const char* name) const { return OptionalInt(Column(name)); }

private:
    int Column(const char* name) const;

    sqlite3* Db_;
    sqlite3_stmt* Stmt_ = nullptr;
};

class Database {
public:
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void Exec(const std::string& sql);
    Statement Prepare(const std::string& sql) { return Statement(Db_, sql); }
    int64_t LastInsertId() const;

private:
    sqlite3* Db_ = nullptr;
};

// Everything written while it lives lands together, or not at all: it rolls
// back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db) : Db_(db) { Db_.Exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (Open_) {
            try {
                Db_.Exec("ROLLBACK");
            } catch (const DbError&) {
                // Nothing more can be done; SQLite rolls back on its own when it cannot.
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit() {
        Db_.Exec("COMMIT");
        Open_ = false;
    }

private:
    Database& Db_;
    bool Open_ = true;
};

}  // namespace tovik::dev
