<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CorvaneCommon::Ui::EnumConvert</name>
    <message>
        <source>Abonent</source>
        <translation>Абонент</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>None</source>
        <comment>IsolatedPageMode</comment>
        <translation>Без изоляции</translation>
    </message>
    <message>
        <source>SIP proxy</source>
        <translation>SIP-прокси</translation>
    </message>
    <message>
        <source>Trunk</source>
        <translation>Транк</translation>
    </message>
    <message>
        <source>Virtual device</source>
        <translation>Виртуальное устройство</translation>
    </message>
    <message>
        <source>Ingest</source>
        <translation>Ингест</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Английский</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Подключено</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Отключено</translation>
    </message>
    <message>
        <source>Not configured</source>
        <translation>Не настроено</translation>
    </message>
    <message>
        <source>Participant</source>
        <translation>Участник</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>Вход</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Отключён</translation>
    </message>
    <message>
        <source>Mutable</source>
        <translation>Изменяемый</translation>
    </message>
    <message>
        <source>Listen (M)</source>
        <translation>Слушать (И)</translation>
    </message>
    <message>
        <source>VOX</source>
        <translation>ГОЛОС</translation>
    </message>
    <message>
        <source>UDP</source>
        <translation>ЮДП</translation>
    </message>
    <message>
        <source>TCP</source>
        <translation>ТКП</translation>
    </message>
    <message>
        <source>A</source>
        <translation>А</translation>
    </message>
    <message>
        <source>B</source>
        <translation>Б</translation>
    </message>
    <message>
        <source>VQ536</source>
        <translation>ВК536</translation>
    </message>
    <message>
        <source>Linux</source>
        <translation>Линукс</translation>
    </message>
</context>
<context>
    <name>CorvaneCommon::Ui::Helper</name>
    <message>
        <source>corvane</source>
        <translation>корвейн</translation>
    </message>
    <message>
        <source>Corvane</source>
        <translation>Корвейн</translation>
    </message>
</context>
<context>
    <name>CorvaneCommon::Ui::Validator</name>
    <message>
        <source>Default</source>
        <translation>По умолчанию</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Своя</translation>
    </message>
</context>
</TS>
