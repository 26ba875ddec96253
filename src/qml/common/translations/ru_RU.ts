<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>LoginPasswordDialogWindow</name>
    <message>
        <source>Literal hiding mode is enabled!</source>
        <translation>Включён режим скрытия символов!</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Логин</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>Old password</source>
        <translation>Старый пароль</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Новый пароль</translation>
    </message>
    <message>
        <source>Confirm new pasword</source>
        <translation>Подтвердите новый пароль</translation>
    </message>
    <message>
        <source>The new password is the same as the old one!</source>
        <translation>Новый пароль совпадает со старым!</translation>
    </message>
    <message>
        <source>Passwords do not match!</source>
        <translation>Пароли не совпадают!</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>VolumeLevelsControlVerticalBase</name>
    <message>
        <source>Reset</source>
        <translation>Сбросить</translation>
    </message>
    <message>
        <source>Applied</source>
        <translation>Применено</translation>
    </message>
</context>
</TS>
