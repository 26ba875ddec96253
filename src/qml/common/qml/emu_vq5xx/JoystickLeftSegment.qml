pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes

// The outline of the joystick's left button: a 18 x 14 box whose point, at (17.5, 7),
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
        path: "M 3 13.5 L 10.8758 13.5 Q 11.8644 13.5 12.5856 12.8238 L 16.7099 8.95738 Q 17.5 8.21662 17.5 7.13354 L 17.5 6.86646 Q 17.5 5.78338 16.7099 5.04262 L 12.5856 1.17616 Q 11.8645 0.5 10.8758 0.5 L 3 0.5 Q 1.96447 0.5 1.23223 1.23223 Q 0.5 1.96447 0.5 3 L 0.5 11 Q 0.5 12.0355 1.23223 12.7678 Q 1.96447 13.5 3 13.5 "
    }
}
