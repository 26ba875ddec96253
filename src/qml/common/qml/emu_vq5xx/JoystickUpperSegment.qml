pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes

// The outline of the joystick's up button: a 14 x 18 box whose point, at (7, 17.5),
// faces the centre of the cross.
ShapePath {
    strokeColor: "#ff8b8b8b"
    strokeWidth: 1
    capStyle: ShapePath.FlatCap
    joinStyle: ShapePath.MiterJoin
    miterLimit: 4
    fillColor: "#ffeeeeee"
    fillRule: ShapePath.WindingFill

    PathSvg {
        path: "M 0.5 3 L 0.5 10.8758 Q 0.5 11.8645 1.17616 12.5856 L 5.04262 16.7099 Q 5.78338 17.5 6.86646 17.5 L 7.13354 17.5 Q 8.21662 17.5 8.95738 16.7099 L 12.8238 12.5856 Q 13.5 11.8644 13.5 10.8758 L 13.5 3 Q 13.5 1.96447 12.7678 1.23223 Q 12.0355 0.5 11 0.5 L 3 0.5 Q 1.96447 0.5 1.23223 1.23223 Q 0.5 1.96447 0.5 3 "
    }
}
