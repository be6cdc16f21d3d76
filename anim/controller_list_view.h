// IControllerListView: where the controller manager sends its rows while the list window exists.
// The manager calls ClearRows and then AddRow once per registered controller every Update.
#pragma once

class CController;

class IControllerListView
{
public:
    // Deletes every row of the list.
    virtual void ClearRows() = 0;
    // Appends the row of one controller (name, type word, passive flag, state, local time).
    virtual void AddRow(const CController& controller) = 0;

protected:
    // The manager never deletes the view.
    ~IControllerListView() = default;
};
