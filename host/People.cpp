#include "host/People.h"

#include "platform/Text.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <tuple>

namespace host {
namespace {

struct Finger {
    int id = 0;
    std::string templateHex;
};

struct Tables {
    std::mutex lock; // guards everything below
    std::map<int, ManItem> men;
    std::map<std::string, Card, std::less<>> cards;
    std::set<std::tuple<int, std::string, int>, std::less<>> rights;
    std::map<int, Finger> fingers;
    std::vector<people::SystemCard> systemCards;
    std::vector<people::CardIssue> issues;
};

Tables& tables() {
    static Tables instance;
    return instance;
}

template <class Matches>
int findMan(Matches matches) {
    Tables& t = tables();
    const std::lock_guard guard{t.lock};
    const auto found = std::ranges::find_if(t.men, [&](const auto& entry) { return matches(entry.second); });
    return found == t.men.end() ? 0 : found->first;
}

} // namespace

std::optional<ManItem> OrgInfo::getMan(int person) {
    Tables& t = tables();
    const std::lock_guard guard{t.lock};
    const auto found = t.men.find(person);
    return found == t.men.end() ? std::nullopt : std::optional{found->second};
}

int OrgInfo::getManByStaffNbr(std::string_view staffNumber) {
    return staffNumber.empty() ? 0 : findMan([&](const ManItem& man) { return man.staffNumber == staffNumber; });
}

int OrgInfo::getManByIdNO(std::string_view idNumber) {
    return idNumber.empty() ? 0 : findMan([&](const ManItem& man) { return man.idNumber == idNumber; });
}

std::optional<Card> databaseAccess::getCard(std::string_view card) {
    Tables& t = tables();
    const std::lock_guard guard{t.lock};
    const auto found = t.cards.find(card);
    return found == t.cards.end() ? std::nullopt : std::optional{found->second};
}

bool TAV_session::haveRight(int person, std::string_view kind, int code) {
    Tables& t = tables();
    const std::lock_guard guard{t.lock};
    return t.rights.contains(std::tuple{person, std::string{kind}, code});
}

std::string getManFinger(int person, int index) {
    Tables& t = tables();
    const std::lock_guard guard{t.lock};
    const auto found = t.fingers.find(person);
    return index == 0 && found != t.fingers.end() ? found->second.templateHex : "";
}

int FingerMan::allocId(int person) {
    Tables& t = tables();
    const std::lock_guard guard{t.lock};
    Finger& finger = t.fingers[person];
    if (finger.id == 0) {
        const auto largest = std::ranges::max_element(t.fingers, {}, [](const auto& entry) { return entry.second.id; });
        finger.id = largest->second.id + 1;
    }
    return finger.id;
}

void addSystemCardId(const std::string& card, int cardType, const std::string& description, int flag,
                     const std::string& remark) {
    Tables& t = tables();
    const std::lock_guard guard{t.lock};
    t.systemCards.push_back({card, cardType, description, flag, remark});
}

void forceIssueCard(const std::string& card, int person, const std::string& name, const std::string& start,
                    const std::string& end, int cardType, int mode) {
    Tables& t = tables();
    const std::lock_guard guard{t.lock};
    t.issues.push_back({card, person, name, start, end, cardType, mode});
    Card& issued = t.cards[card];
    issued.person = person;
    issued.startTime = start;
    issued.endTime = end;
    if (issued.id == 0)
        issued.id = static_cast<int>(t.cards.size());
}

std::string allocUUID() {
    static std::mutex lock;
    static std::mt19937_64 generator{std::random_device{}()};
    const std::lock_guard guard{lock};
    const std::uint64_t high = generator();
    const std::uint64_t low = generator();
    return platform::formatText("%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                                static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0x0FFF),
                                static_cast<unsigned>(((low >> 48) & 0x3FFF) | 0x8000),
                                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
}

void people::addMan(const ManItem& man) {
    Tables& t = tables();
    const std::lock_guard guard{t.lock};
    t.men.insert_or_assign(man.id, man);
}

void people::addCard(const std::string& number, const Card& card) {
    Tables& t = tables();
    const std::lock_guard guard{t.lock};
    t.cards.insert_or_assign(number, card);
}

void people::grantRight(int person, std::string_view kind, int code) {
    Tables& t = tables();
    const std::lock_guard guard{t.lock};
    t.rights.emplace(person, std::string{kind}, code);
}

void people::setFinger(int person, int fingerId, const std::string& templateHex) {
    Tables& t = tables();
    const std::lock_guard guard{t.lock};
    t.fingers.insert_or_assign(person, Finger{fingerId, templateHex});
}

std::vector<people::SystemCard> people::systemCards() {
    Tables& t = tables();
    const std::lock_guard guard{t.lock};
    return t.systemCards;
}

std::vector<people::CardIssue> people::issuedCards() {
    Tables& t = tables();
    const std::lock_guard guard{t.lock};
    return t.issues;
}

} // namespace host
