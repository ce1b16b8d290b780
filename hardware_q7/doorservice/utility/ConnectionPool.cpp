#include "hardware_q7/doorservice/utility/ConnectionPool.h"

#include "hardware_q7/doorservice/utility/DatabaseErrorText.h"
#include "hardware_q7/doorservice/utility/DbSetting.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Q7 {
namespace {

const ReadOnce<int> hangHandler{IniFile::service, "common", "db-hang-handler", 0};

constexpr auto patience = std::chrono::seconds{10};
// How often a wait looks at `waitsMustEnd`, which no one signals.
constexpr auto stopCheck = std::chrono::milliseconds{50};

enum class State { free, inUse };

struct Pooled {
    std::unique_ptr<DbConnection> connection;
    State state = State::free;
    int owner = 0; // the thread that took it
    std::string file;
    int line = 0;
};

struct Pool {
    int index = 0;
    int size = 0;
    std::string connectString;
    int making = 0; // connections logging on, which count towards the size
    std::list<Pooled> connections;
    bool closed = false; // no longer in `pools`: lives on until its last connection comes back
};

struct Pools {
    std::mutex lock;
    std::condition_variable returned;
    std::map<int, std::shared_ptr<Pool>> open;
    std::vector<std::shared_ptr<Pool>> closing;
    bool hangReported = false;
};

Pools& pools() {
    static Pools shared;
    return shared;
}

std::shared_ptr<Pool> makePool(int index) {
    auto pool = std::make_shared<Pool>();
    pool->index = index;
    pool->size = getDbInt("pool-size", index, 3);
    pool->connectString = getDbConnectString(index);
    return pool;
}

DbConnection::Options poolOptions(int index) {
    DbConnection::Options options = getDbConnectionOptions(index);
    options.autoCommit = false;
    return options;
}

Pooled* freeConnection(Pool& pool) {
    for (Pooled& pooled : pool.connections)
        if (pooled.state == State::free)
            return &pooled;
    return nullptr;
}

Pooled& take(Pooled& pooled, const char* file, int line) {
    pooled.state = State::inUse;
    pooled.owner = platform::currentThreadId();
    pooled.file = file;
    pooled.line = line;
    return pooled;
}

// Where the connection is kept, in an open pool or one being closed. Under the lock.
std::pair<std::shared_ptr<Pool>, std::list<Pooled>::iterator> find(Pools& all, const DbConnection* connection) {
    const auto in = [&](const std::shared_ptr<Pool>& pool) {
        return std::find_if(pool->connections.begin(), pool->connections.end(),
                            [&](const Pooled& pooled) { return pooled.connection.get() == connection; });
    };
    for (const auto& [index, pool] : all.open)
        if (auto at = in(pool); at != pool->connections.end())
            return {pool, at};
    for (const auto& pool : all.closing)
        if (auto at = in(pool); at != pool->connections.end())
            return {pool, at};
    return {nullptr, {}};
}

std::string hangReport(const Pools& all) {
    std::string report;
    const auto add = [&](const Pool& pool) {
        for (const Pooled& pooled : pool.connections)
            report += platform::formatText("db=%d, conn=%p, thread=%d, file=%s, line=%d\n", pool.index,
                                           static_cast<const void*>(pooled.connection.get()), pooled.owner,
                                           pooled.file.c_str(), pooled.line);
    };
    for (const auto& [index, pool] : all.open)
        add(*pool);
    for (const auto& pool : all.closing)
        add(*pool);
    return report;
}

// Takes the pool out of use. Its free connections are handed back for deleting outside the lock; those in use
// stay with it until they come back. Under the lock.
std::list<Pooled> retire(Pools& all, int index) {
    std::list<Pooled> freed;
    const auto found = all.open.find(index);
    if (found == all.open.end())
        return freed;
    const std::shared_ptr<Pool> pool = found->second;
    all.open.erase(found);
    pool->closed = true;
    for (auto at = pool->connections.begin(); at != pool->connections.end();) {
        const auto next = std::next(at);
        if (at->state == State::free)
            freed.splice(freed.end(), pool->connections, at);
        at = next;
    }
    if (!pool->connections.empty() || pool->making > 0)
        all.closing.push_back(pool);
    return freed;
}

void forgetIfDone(Pools& all, const std::shared_ptr<Pool>& pool) {
    if (pool->closed && pool->connections.empty() && pool->making == 0)
        std::erase(all.closing, pool);
}

DbConnection* onHang(Pools& all, std::unique_lock<std::mutex>& lock, int index) {
    const int handler = hangHandler.get();
    if (!all.hangReported) {
        all.hangReported = true;
        const std::string report = hangReport(all);
        serviceLog("Warning/Error/Exception 可能有连接未释放！handler=%d，连接信息：\n%s", handler, report.c_str());
    }
    switch (handler) {
    case 0: {
        std::list<Pooled> freed = retire(all, index);
        lock.unlock();
        freed.clear();
        return nullptr;
    }
    case 1:
        std::raise(SIGABRT);
        break;
    case 2:
        std::terminate();
    default:
        break;
    }
    return nullptr;
}

// Logs on outside the lock, which it holds again on return. Nothing when the log-on fails or the pool was closed
// meanwhile.
DbConnection* connectAnother(Pools& all, std::unique_lock<std::mutex>& lock, const std::shared_ptr<Pool>& pool,
                             int index, const char* file, int line) {
    ++pool->making;
    const std::string connectString = pool->connectString;
    lock.unlock();
    std::unique_ptr<DbConnection> made;
    try {
        made = std::make_unique<DbConnection>(connectString, poolOptions(index));
    } catch (const platform::odbc::DatabaseError& error) {
        logDatabaseError(error, __FILE__, __LINE__);
    }
    lock.lock();
    --pool->making;
    if (!made) {
        // A pool that never logged on keeps nothing that the next call should not read afresh.
        if (const auto found = all.open.find(index);
            found != all.open.end() && found->second == pool && pool->connections.empty() && pool->making == 0)
            all.open.erase(found);
        forgetIfDone(all, pool);
        all.returned.notify_all();
        return nullptr;
    }
    if (pool->closed) {
        forgetIfDone(all, pool);
        lock.unlock(); // a log-off can take its time
        made.reset();
        lock.lock();
        return nullptr;
    }
    pool->connections.emplace_back().connection = std::move(made);
    return take(pool->connections.back(), file, line).connection.get();
}

} // namespace

DbConnection* getConnection(int index, const char* file, int line) {
    Pools& all = pools();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::unique_lock lock{all.lock};
    for (;;) {
        if (waitsMustEnd())
            return nullptr;
        std::shared_ptr<Pool>& slot = all.open[index];
        if (!slot)
            slot = makePool(index);
        const std::shared_ptr<Pool> pool = slot;
        if (pool->size <= 0) {
            // Kept for nothing: the next call reads the configuration again.
            all.open.erase(index);
            return nullptr;
        }
        if (Pooled* pooled = freeConnection(*pool))
            return take(*pooled, file, line).connection.get();

        if (static_cast<int>(pool->connections.size()) + pool->making < pool->size)
            return connectAnother(all, lock, pool, index, file, line);

        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return onHang(all, lock, index);
        all.returned.wait_until(lock, std::min(deadline, now + stopCheck));
    }
}

void releaseConnection(DbConnection* connection, bool commit, int index) {
    if (connection == nullptr)
        return;
    std::exception_ptr failure;
    try {
        if (commit)
            connection->commit();
        else
            connection->rollback();
    } catch (const platform::odbc::DatabaseError&) {
        failure = std::current_exception();
        if (commit && !connection->isLost()) {
            try {
                connection->rollback();
            } catch (const platform::odbc::DatabaseError&) {
                // The connection is lost then, and goes below.
            }
        }
    }
    const bool lost = connection->isLost();

    Pools& all = pools();
    std::unique_ptr<DbConnection> gone;
    std::list<Pooled> sameServer;
    {
        std::lock_guard lock{all.lock};
        auto [pool, at] = find(all, connection);
        if (!pool) {
            serviceLog("错误：数据库%d的连接%p不属于连接池\n", index, static_cast<const void*>(connection));
        } else if (lost || pool->closed) {
            gone = std::move(at->connection);
            pool->connections.erase(at);
            // The free ones talk to the same server, which has most likely gone for them too (a restart): each
            // would fail one batch before it was replaced.
            if (lost) {
                for (auto each = pool->connections.begin(); each != pool->connections.end();) {
                    const auto next = std::next(each);
                    if (each->state == State::free)
                        sameServer.splice(sameServer.end(), pool->connections, each);
                    each = next;
                }
            }
            forgetIfDone(all, pool);
        } else {
            at->state = State::free;
            at->owner = 0;
            at->file.clear();
            at->line = 0;
        }
    }
    all.returned.notify_all();
    gone.reset();
    sameServer.clear();
    if (failure)
        std::rethrow_exception(failure);
}

namespace {

void closeOnePool(int index) {
    Pools& all = pools();
    std::list<Pooled> freed;
    {
        std::unique_lock lock{all.lock};
        const auto inUse = [&] {
            const auto found = all.open.find(index);
            if (found == all.open.end())
                return false;
            const Pool& pool = *found->second;
            return pool.making > 0 || std::any_of(pool.connections.begin(), pool.connections.end(),
                                                  [](const auto& p) { return p.state == State::inUse; });
        };
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (inUse() && !waitsMustEnd() && std::chrono::steady_clock::now() < deadline)
            all.returned.wait_for(lock, stopCheck);
        freed = retire(all, index);
    }
}

} // namespace

void closePool(int index) {
    if (index != -1) {
        closeOnePool(index);
        return;
    }
    for (int each = 0; each <= 9; ++each)
        closeOnePool(each);
}

} // namespace Q7
