// A thin RAII layer over SQLite: one connection, prepared statements with
// bound parameters only (no SQL is ever built from request data). Each
// statement text is compiled once and kept for the connection's life.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace tovik::dev {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One use of a compiled statement. A statement from the connection's cache
// is reset and its parameters cleared when the use ends; one compiled for
// this use alone is finalized.
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* compiled, bool* inUse);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, const std::string& value);
    Statement& BindNull(int index);
    Statement& Bind(int index, const std::optional<int64_t>& value);

    bool Step();  // true while a row is available
    void Run();   // steps to the end

    // Columns by their place in the statement's result, from 0.
    int64_t Int(int column) const;
    std::string Text(int column) const;
    std::optional<int64_t> OptionalInt(int column) const;

private:
    sqlite3* Db_;
    sqlite3_stmt* Stmt_;
    bool* InUse_;  // the cache's mark; null for a statement of its own
};

class Database {
public:
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void Exec(const std::string& sql);
    // The statement for `sql`, compiled on its first use. While a use of it
    // is still open (a nested call with the same text), a second one gets a
    // statement of its own.
    Statement Prepare(const std::string& sql);
    int64_t LastInsertId() const;

private:
    struct Compiled {
        sqlite3_stmt* Stmt = nullptr;
        bool InUse = false;
    };

    sqlite3* Db_ = nullptr;
    std::unordered_map<std::string, Compiled> Cache_;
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
