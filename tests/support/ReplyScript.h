#pragma once

#include <deque>
#include <mutex>
#include <vector>

namespace test {

// What a fake server answers: the replies set for the next requests, one each, and after them the standing one;
// and every request so far, in the order of their arrival. Any thread may call it.
template <typename Request, typename Reply>
class ReplyScript {
public:
    void answer(Reply reply) {
        const std::lock_guard guard{lock};
        standing = std::move(reply);
    }

    void answerInTurn(std::vector<Reply> replies) {
        const std::lock_guard guard{lock};
        inTurn.insert(inTurn.end(), std::make_move_iterator(replies.begin()), std::make_move_iterator(replies.end()));
    }

    std::vector<Request> requests() const {
        const std::lock_guard guard{lock};
        return received;
    }

    // Keeps the request and gives its reply.
    Reply next(Request request) {
        const std::lock_guard guard{lock};
        received.push_back(std::move(request));
        if (inTurn.empty())
            return standing;
        Reply reply = std::move(inTurn.front());
        inTurn.pop_front();
        return reply;
    }

private:
    mutable std::mutex lock; // guards the members below
    Reply standing{};
    std::deque<Reply> inTurn;
    std::vector<Request> received;
};

} // namespace test
