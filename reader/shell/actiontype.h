#ifndef ACTIONTYPE_H
#define ACTIONTYPE_H

#include <QMetaType>

// The main window's commands; menu actions and tool-bar items carry one each. The values are fixed.
// The values 17 to 27 without a command are kept so that the document-dependent list names them all.
enum ActionType {
    NoAction = 0,
    OpenFile = 2,
    Save = 3,
    SaveAs = 4,
    Print = 5,
    ReservedAction17 = 17,
    ReservedAction19 = 19,
    ReservedAction20 = 20,
    InsertSeal = 22,
    SealSetting = 23,
    ReservedAction25 = 25,
    ReservedAction26 = 26,
    ReservedAction27 = 27,
    About = 29,
    VersionUpdate = 31,
    Feedback = 39
};

Q_DECLARE_METATYPE(ActionType)

#endif
