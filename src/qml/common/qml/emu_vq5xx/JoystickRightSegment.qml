pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes

// The outline of the joystick's right button: a 18 x 14 box whose point, at (0.5, 7),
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
        path: "M 15 13.5 L 7.12423 13.5 Q 6.13566 13.5 5.41438 12.8238 L 1.29015 8.95738 Q 0.5 8.21662 0.5 7.13354 L 0.5 6.86646 Q 0.5 5.78338 1.29015 5.04262 L 5.41438 1.17616 Q 6.1356 0.5 7.12423 0.5 L 15 0.5 Q 16.0355 0.5 16.7678 1.23223 Q 17.5 1.96447 17.5 3 L 17.5 11 Q 17.5 12.0355 16.7678 12.7678 Q 16.0355 13.5 15 13.5 "
    }
}
