// The clients of one department: numbering within the department, the rule that
// only one's own department's clients change, the deletion rules and the search by
// the beginning of the name.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace velaris::db {
class TMainData;
}

namespace velaris::sales {

struct ClientRow {
    int ClNum = 0;
    int ClDep = 0;
    QString ClName, ClAddress, ClTown, ClPostCode, ClPhone, ClFax, ClPerson, Account, Bank, CodeBank;
    int ClTyp = 0; // 0 "Покупатель", 1 "Поставщик"
    QString ClNote;
};

class ClientBook {
public:
    // The clients of `department` as the current employee of `data` sees them.
    ClientBook(db::TMainData& data, int department);

    int department() const { return department_; }
    // Whether clients may be created and changed here: only in one's own department.
    bool editable() const;
    std::vector<ClientRow> clients() const;
    std::optional<ClientRow> find(int clNum) const;
    // The next number: above every client the department has or ever had (a deleted
    // client's number is never given again).
    int nextNumber() const;
    // Stores a client; a new one (ClNum 0) gets the next number, which is returned.
    // A client of another department: "Нельзя изменить клиента другого отдела".
    int store(ClientRow row);
    // Deletes a client after the question; refused while invoices refer to it. The
    // deletion is logged for the exchange. Returns whether it was deleted.
    bool remove(int clNum);
    // Clients whose name begins with `pattern`, by name and number; none for an empty one.
    std::vector<ClientRow> search(const QString& pattern) const;

private:
    db::TMainData& data_;
    int department_;
};

} // namespace velaris::sales
