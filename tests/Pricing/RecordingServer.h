#pragma once

#include "TestSupport.h"

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace KestrovaTest {

// A loopback TLS service for adapter tests: records every request (method, path,
// query, headers, body) and answers each path from a table of scripted answers;
// a path without an answer gets 404. Answers may change while it runs; a path may
// hold a queue of answers, the last of which repeats.
class RecordingServer
{
public:
    struct Seen
    {
        std::string method;
        std::string path;
        std::string target; // path and query as sent
        httplib::Params query; // decoded query values
        httplib::Headers headers;
        std::string body;

        std::vector<std::string> header(const std::string &name) const
        {
            std::vector<std::string> values;
            const auto [first, last] = headers.equal_range(name);
            for (auto it = first; it != last; ++it)
                values.push_back(it->second);
            return values;
        }
        std::string param(const std::string &name) const
        {
            const auto it = query.find(name);
            return it == query.end() ? std::string("<absent>") : it->second;
        }
    };
    struct Answer
    {
        int status = 200;
        std::string body;
    };

    RecordingServer()
    {
        const auto handle = [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            m_seen.push_back({ req.method, req.path, req.target, req.params, req.headers, req.body });
            auto it = m_answers.find(req.path);
            if (it == m_answers.end() || it->second.empty()) {
                res.status = 404;
                return;
            }
            const Answer answer = it->second.front();
            if (it->second.size() > 1)
                it->second.erase(it->second.begin());
            res.status = answer.status;
            res.set_content(answer.body, "application/json");
        };
        m_tls.server().Get(R"(/.*)", handle);
        m_tls.server().Post(R"(/.*)", handle);
        m_tls.start();
    }
    // Stops the server before the answers and the lock go.
    ~RecordingServer() { m_tls.stop(); }
    RecordingServer(const RecordingServer &) = delete;
    RecordingServer &operator=(const RecordingServer &) = delete;

    // "127.0.0.1:<port>", the form of a host setting.
    std::string host() const { return m_tls.host(); }

    // From now on `path` answers with `status` and `body`.
    void answer(const std::string &path, int status, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_answers[path] = { { status, std::move(body) } };
    }
    // `path` answers with each of `answers` in turn, then the last one again.
    void answerInTurn(const std::string &path, std::vector<Answer> answers)
    {
        std::lock_guard lock(m_mutex);
        m_answers[path] = std::move(answers);
    }

    std::vector<Seen> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    std::size_t requestCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen.size();
    }
    void forget()
    {
        std::lock_guard lock(m_mutex);
        m_seen.clear();
    }

private:
    TlsServer m_tls;
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::map<std::string, std::vector<Answer>> m_answers;
};

} // namespace KestrovaTest
