<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CrvDesktop::Ui::ValidationNoticeTranslator</name>
    <message>
        <source>Must be in interval between %1 and %2</source>
        <translation>Должно быть в интервале от %1 до %2</translation>
    </message>
</context>
<context>
    <name>SettingsWindowArea</name>
    <message>
        <source>Station name</source>
        <translation>Имя станции</translation>
    </message>
</context>
<context>
    <name>CrvDesktop::QmlBridge</name>
    <message>
        <source>Connected, active</source>
        <translation>Подключено, активно</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Отключен</translation>
    </message>
    <message>
        <source>Capture: </source>
        <translation>Захват: </translation>
    </message>
    <message>
        <source>Playback: </source>
        <translation>Воспроизведение: </translation>
    </message>
    <message>
        <source>waiting for RTP parameters</source>
        <translation>ожидание параметров RTP</translation>
    </message>
</context>
</TS>
