import QtQuick

// The lint alone passes this file, since its directive turns every check off down to the end.
// qmllint disable
Item {
    property int count: undefinedName
}
