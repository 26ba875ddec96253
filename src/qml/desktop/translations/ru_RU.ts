<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CommonDialog</name>
    <message>
        <source>Yes</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>CommonScreen</name>
    <message>
        <source>Title</source>
        <translation>Заголовок</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
</context>
<context>
    <name>DesktopApplication</name>
    <message>
        <location filename="../qml/DesktopApplication.qml" line="16"/>
        <source>Abonent</source>
        <translation>Абонент</translation>
    </message>
</context>
<context>
    <name>DialerArea</name>
    <message>
        <source>Dialer</source>
        <translation>Набор</translation>
    </message>
    <message>
        <source>Reсent</source>
        <translation>Недавние</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Записи</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Комментарий</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Call number?</source>
        <translation>Позвонить по номеру?</translation>
    </message>
    <message>
        <source>Call</source>
        <translation>Позвонить</translation>
    </message>
</context>
<context>
    <name>DialerScreen</name>
    <message>
        <source>Phone keypad</source>
        <translation>Телефонная клавиатура</translation>
    </message>
</context>
<context>
    <name>DialerWindow</name>
    <message>
        <source>Dialer</source>
        <translation>Номеронабиратель</translation>
    </message>
</context>
<context>
    <name>SipCallController</name>
    <message>
        <source>Incoming call from %1</source>
        <translation>Входящий вызов от %1</translation>
    </message>
    <message>
        <source>Outgoing call to %1</source>
        <translation>Исходящий вызов на %1</translation>
    </message>
    <message>
        <source>Ringback tone is played, waiting for the answer from %1</source>
        <translation>Идёт вызов, ожидание ответа от %1</translation>
    </message>
    <message>
        <source>Connected with %1</source>
        <translation>Соединено с %1</translation>
    </message>
    <message>
        <source>Disconnected from %1</source>
        <translation>Разъединено с %1</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Отключено</translation>
    </message>
    <message>
        <source>SIP registration error</source>
        <translation>Ошибка регистрации SIP</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>В сети</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Соединение</translation>
    </message>
    <message>
        <source>Conversation</source>
        <translation>Разговор</translation>
    </message>
</context>
</TS>
