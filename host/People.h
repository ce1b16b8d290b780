#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The host's persons, cards and fingerprints: tables in memory, which tests fill. Texts are GBK. Any thread may
// call any function here.
namespace host {

struct ManItem {
    int id = 0;
    std::string kind; // "1" for staff with an ID card as their card, "3" for visitors with one
    std::string type; // the person's type as decimal text
    std::string name;
    int blacklist = 0; // 1 when the person is barred
    std::string staffNumber;
    std::string idNumber;
};

struct Card {
    int id = 0;
    int state = 0; // 5 when it is reported lost
    int person = 0;
    std::string startTime; // "%Y-%m-%d %H:%M:%S"
    std::string endTime;
};

// The host's rights of a person that the drivers ask for.
constexpr int rightToWriteIdCards = 10020;
constexpr int rightToWriteFingers = 10058;

namespace OrgInfo {

std::optional<ManItem> getMan(int person);

// The person's id, or 0 when there is none.
int getManByStaffNbr(std::string_view staffNumber);
int getManByIdNO(std::string_view idNumber);

} // namespace OrgInfo

namespace databaseAccess {

std::optional<Card> getCard(std::string_view card);

} // namespace databaseAccess

namespace TAV_session {

// Whether the person holds the host's right `code` of that kind ("func").
bool haveRight(int person, std::string_view kind, int code);

} // namespace TAV_session

// The person's fingerprint template as hexadecimal text; empty when there is none. `index` counts from 0.
std::string getManFinger(int person, int index);

namespace FingerMan {

// The person's fingerprint id; a person without one is given the next free one, from 1 on.
int allocId(int person);

} // namespace FingerMan

// Makes `card` known to the host as a card of that kind.
void addSystemCardId(const std::string& card, int cardType, const std::string& description, int flag,
                     const std::string& remark);

// Issues `card` to the person (0: to no one), replacing whatever it was issued to. `mode` is the host's reason.
void forceIssueCard(const std::string& card, int person, const std::string& name, const std::string& start,
                    const std::string& end, int cardType, int mode);

// A fresh text of the form 8-4-4-4-12 hexadecimal digits.
std::string allocUUID();

// For tests: filling the tables and seeing what was issued.
namespace people {

struct SystemCard {
    std::string card;
    int cardType;
    std::string description;
    int flag;
    std::string remark;
    bool operator==(const SystemCard&) const = default;
};

struct CardIssue {
    std::string card;
    int person;
    std::string name;
    std::string start;
    std::string end;
    int cardType;
    int mode;
    bool operator==(const CardIssue&) const = default;
};

void addMan(const ManItem& man);
void addCard(const std::string& number, const Card& card);
void grantRight(int person, std::string_view kind, int code);
void setFinger(int person, int fingerId, const std::string& templateHex);

std::vector<SystemCard> systemCards();
std::vector<CardIssue> issuedCards();

} // namespace people
} // namespace host
