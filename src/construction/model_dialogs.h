// Questions the construction model asks its owner: the profile-system chooser and
// the new-frame command when an edit leaves the product empty. The editor answers
// them with its dialogs; headless callers with fixed answers.
#pragma once

namespace velaris {

class TIzdData;

class ModelDialogs {
public:
    virtual ~ModelDialogs() = default;
    // The chosen profile system, 0 when nothing was chosen.
    virtual int chooseProfileSystem() = 0;
    // An editing step left the product without any element.
    virtual void productEmptied(TIzdData& izd) = 0;
};

// Fixed answers for batch runs, the command-line tool and tests.
class HeadlessDialogs : public ModelDialogs {
public:
    explicit HeadlessDialogs(int sysNo = 0) : sysNo_(sysNo) {}
    int chooseProfileSystem() override
    {
        ++systemQuestions;
        return sysNo_;
    }
    void productEmptied(TIzdData&) override { ++emptiedCalls; }

    int systemQuestions = 0;
    int emptiedCalls = 0;

private:
    int sysNo_;
};

} // namespace velaris
