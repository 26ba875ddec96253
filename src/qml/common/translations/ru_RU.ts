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
        <source>The password cannot be checked while no server is connected.</source>
        <translation>Пароль нельзя проверить, пока нет подключения к серверу.</translation>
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
<context>
    <name>CommonBoard</name>
    <message>
        <source>RESET</source>
        <translation>СБРОС</translation>
    </message>
</context>
<context>
    <name>CorvaneCommon::Ui::EnumConvert</name>
    <message>
        <source>Not configured</source>
        <translation>Не настроено</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Отключено</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Подключено</translation>
    </message>
    <message>
        <source>Roaming</source>
        <translation>Роуминг</translation>
    </message>
    <message>
        <source>Direct</source>
        <translation>Напрямую</translation>
    </message>
    <message>
        <source>Abonent</source>
        <translation>Абонент</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>Группа</translation>
    </message>
    <message>
        <source>Regular</source>
        <translation>Обычная</translation>
    </message>
    <message>
        <source>Enforced</source>
        <translation>Принудительная</translation>
    </message>
    <message>
        <source>PreAssigned</source>
        <translation>Назначенная заранее</translation>
    </message>
    <message>
        <source>Undefined</source>
        <translation>Не определено</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Выкл.</translation>
    </message>
    <message>
        <source>Listen</source>
        <translation>Слушать</translation>
    </message>
    <message>
        <source>Speak</source>
        <translation>Говорить</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Диалог</translation>
    </message>
    <message>
        <source>Tap</source>
        <translation>Прослушка</translation>
    </message>
    <message>
        <source>Talk</source>
        <translation>Разговор</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <comment>Not connected</comment>
        <translation>Нет связи</translation>
    </message>
    <message>
        <source>With control</source>
        <translation>С управлением</translation>
    </message>
    <message>
        <source>Without control</source>
        <translation>Без управления</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Любой</translation>
    </message>
    <message>
        <source>Dialog (T)</source>
        <translation>Диалог (П)</translation>
    </message>
    <message>
        <source>Dialog (MT)</source>
        <translation>Диалог (ИП)</translation>
    </message>
    <message>
        <source>Dialog (M)</source>
        <translation>Диалог (И)</translation>
    </message>
    <message>
        <source>Listen (M)</source>
        <translation>Слушать (И)</translation>
    </message>
    <message>
        <source>Speak (M)</source>
        <translation>Говорить (И)</translation>
    </message>
    <message>
        <source>Dialog (TH)</source>
        <translation>Диалог (ТА)</translation>
    </message>
    <message>
        <source>Tap (M)</source>
        <translation>Прослушка (И)</translation>
    </message>
    <message>
        <source>Listen (F)</source>
        <translation>Слушать (Пр)</translation>
    </message>
    <message>
        <source>Tap (F)</source>
        <translation>Прослушка (Пр)</translation>
    </message>
    <message>
        <source>Speak (F)</source>
        <translation>Говорить (Пр)</translation>
    </message>
    <message>
        <source>Dialog (F)</source>
        <translation>Диалог (Пр)</translation>
    </message>
    <message>
        <source>Dialog (I)</source>
        <translation>Диалог (Н)</translation>
    </message>
    <message>
        <source>Dialog (IT)</source>
        <translation>Диалог (НП)</translation>
    </message>
    <message>
        <source>with Tap</source>
        <translation>с прослушкой</translation>
    </message>
    <message>
        <source>Mutable</source>
        <translation>Изменяемый</translation>
    </message>
    <message>
        <source>Mutable with Tap</source>
        <translation>Изменяемый с прослушкой</translation>
    </message>
    <message>
        <source>Forced</source>
        <translation>Принудительный</translation>
    </message>
    <message>
        <source>Telephone Hybrid</source>
        <translation>Телефонный адаптер</translation>
    </message>
    <message>
        <source>Participant</source>
        <translation>Участник</translation>
    </message>
    <message>
        <source>Master</source>
        <translation>Ведущий</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>Программа</translation>
    </message>
    <message>
        <source>Replication Master</source>
        <translation>Ведущий репликации</translation>
    </message>
    <message>
        <source>Assistant</source>
        <translation>Ассистент</translation>
    </message>
    <message>
        <source>Reporter</source>
        <translation>Репортёр</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>Вход</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>Микрофон</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Устройство</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Отключён</translation>
    </message>
    <message>
        <source>Off-Speak</source>
        <translation>Выкл.-Говорить</translation>
    </message>
    <message>
        <source>Off-Dialog</source>
        <translation>Выкл.-Диалог</translation>
    </message>
    <message>
        <source>Listen-Speak</source>
        <translation>Слушать-Говорить</translation>
    </message>
    <message>
        <source>Listen-Dialog</source>
        <translation>Слушать-Диалог</translation>
    </message>
    <message>
        <source>Tap-Speak</source>
        <translation>Прослушка-Говорить</translation>
    </message>
    <message>
        <source>Tap-Dialog</source>
        <translation>Прослушка-Диалог</translation>
    </message>
    <message>
        <source>Permanent</source>
        <translation>Постоянный</translation>
    </message>
    <message>
        <source>Temporary</source>
        <translation>Временный</translation>
    </message>
    <message>
        <source>Invisible</source>
        <translation>Невидимый</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Авто</translation>
    </message>
    <message>
        <source>Click</source>
        <translation>Нажатие</translation>
    </message>
    <message>
        <source>Hold</source>
        <translation>Удержание</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Вкл.</translation>
    </message>
    <message>
        <source>Cycle</source>
        <translation>По кругу</translation>
    </message>
    <message>
        <source>Partner Connection</source>
        <translation>Соединение с партнёром</translation>
    </message>
    <message>
        <source>Admin</source>
        <translation>Администратор</translation>
    </message>
    <message>
        <source>Intercom</source>
        <translation>Интерком</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>VQ-534</source>
        <translation>ВК-534</translation>
    </message>
    <message>
        <source>VQ-531</source>
        <translation>ВК-531</translation>
    </message>
    <message>
        <source>VQ-532</source>
        <translation>ВК-532</translation>
    </message>
    <message>
        <source>VQ-533</source>
        <translation>ВК-533</translation>
    </message>
    <message>
        <source>VQ-533 Belt Pack</source>
        <translation>ВК-533 Белт Пак</translation>
    </message>
    <message>
        <source>VQ-535</source>
        <translation>ВК-535</translation>
    </message>
    <message>
        <source>VQ-538</source>
        <translation>ВК-538</translation>
    </message>
    <message>
        <source>VQ-540</source>
        <translation>ВК-540</translation>
    </message>
    <message>
        <source>VQ-542</source>
        <translation>ВК-542</translation>
    </message>
    <message>
        <source>VQ-546</source>
        <translation>ВК-546</translation>
    </message>
    <message>
        <source>VQ-550</source>
        <translation>ВК-550</translation>
    </message>
    <message>
        <source>VQ-554</source>
        <translation>ВК-554</translation>
    </message>
    <message>
        <source>VQ-562</source>
        <translation>ВК-562</translation>
    </message>
    <message>
        <source>VQ-570</source>
        <translation>ВК-570</translation>
    </message>
    <message>
        <source>VQ-570T</source>
        <translation>ВК-570Т</translation>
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
        <source>Ingest</source>
        <translation>Ингест</translation>
    </message>
    <message>
        <source>Virtual device</source>
        <translation>Виртуальное устройство</translation>
    </message>
    <message>
        <source>DECT</source>
        <translation>ДЕКТ</translation>
    </message>
    <message>
        <source>VQ-537</source>
        <translation>ВК-537</translation>
    </message>
    <message>
        <source>Registration error</source>
        <translation>Ошибка регистрации</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>В сети</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Подключение</translation>
    </message>
    <message>
        <source>Conversation</source>
        <translation>Разговор</translation>
    </message>
    <message>
        <source>Inactive</source>
        <translation>Неактивен</translation>
    </message>
    <message>
        <source>Standby</source>
        <translation>Резерв</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Активен</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>По умолчанию</translation>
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
        <source>Low</source>
        <translation>Низкий</translation>
    </message>
    <message>
        <source>Moderate</source>
        <translation>Умеренный</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Высокий</translation>
    </message>
    <message>
        <source>VeryHigh</source>
        <translation>Очень высокий</translation>
    </message>
    <message>
        <source>Telephone book</source>
        <translation>Телефонная книга</translation>
    </message>
    <message>
        <source>On air</source>
        <translation>В эфире</translation>
    </message>
    <message>
        <source>Off air</source>
        <translation>Вне эфира</translation>
    </message>
    <message>
        <source>Hang up</source>
        <translation>Положить трубку</translation>
    </message>
    <message>
        <source>Call any number</source>
        <translation>Звонок на любой номер</translation>
    </message>
    <message>
        <source>Allowing to off partner</source>
        <translation>Разрешить отключать партнёра</translation>
    </message>
    <message>
        <source>Dial additional number</source>
        <translation>Набор добавочного номера</translation>
    </message>
    <message>
        <source>Speak control mode</source>
        <translation>Режим управления речью</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Не в сети</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Оператор</translation>
    </message>
    <message>
        <source>Coordinator</source>
        <translation>Координатор</translation>
    </message>
    <message>
        <source>Administrator</source>
        <translation>Администратор</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Сдвиг</translation>
    </message>
    <message>
        <source>Combined</source>
        <translation>Комбинированный</translation>
    </message>
    <message>
        <source>None</source>
        <comment>IsolatedPageMode</comment>
        <translation>Без изоляции</translation>
    </message>
    <message>
        <source>Turn off conversations</source>
        <translation>Выключить разговоры</translation>
    </message>
    <message>
        <source>Profile mode</source>
        <translation>Режим профиля</translation>
    </message>
    <message>
        <source>ToAll</source>
        <translation>Всем</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Вручную</translation>
    </message>
    <message>
        <source>Full</source>
        <translation>Полный</translation>
    </message>
    <message>
        <source>Condition operated</source>
        <translation>По условию</translation>
    </message>
    <message>
        <source>Multiabonent</source>
        <translation>Многоабонентское</translation>
    </message>
    <message>
        <source>Autogroup</source>
        <translation>Автогруппа</translation>
    </message>
    <message>
        <source>Selector</source>
        <translation>Селектор</translation>
    </message>
    <message>
        <source>Proxy</source>
        <translation>Прокси</translation>
    </message>
    <message>
        <source>Device enabled</source>
        <translation>Устройство включено</translation>
    </message>
    <message>
        <source>Device title</source>
        <translation>Название устройства</translation>
    </message>
    <message>
        <source>Device connection state</source>
        <translation>Состояние подключения устройства</translation>
    </message>
    <message>
        <source>Device type</source>
        <translation>Тип устройства</translation>
    </message>
    <message>
        <source>Device mic gain</source>
        <translation>Усиление микрофона устройства</translation>
    </message>
    <message>
        <source>Device speaker gain</source>
        <translation>Усиление динамика устройства</translation>
    </message>
    <message>
        <source>Device headset mic gain</source>
        <translation>Усиление микрофона гарнитуры устройства</translation>
    </message>
    <message>
        <source>Device headset speaker gain</source>
        <translation>Усиление динамика гарнитуры устройства</translation>
    </message>
    <message>
        <source>Device lifetime</source>
        <translation>Время жизни устройства</translation>
    </message>
    <message>
        <source>Abonent enabled</source>
        <translation>Абонент включён</translation>
    </message>
    <message>
        <source>Renaming</source>
        <translation>Переименование</translation>
    </message>
    <message>
        <source>Abonent lifetime</source>
        <translation>Время жизни абонента</translation>
    </message>
    <message>
        <source>Connection title</source>
        <translation>Название соединения</translation>
    </message>
    <message>
        <source>Connection commutation type</source>
        <translation>Тип коммутации соединения</translation>
    </message>
    <message>
        <source>Connection block state</source>
        <translation>Блокировка соединения</translation>
    </message>
    <message>
        <source>Connection activity state</source>
        <translation>Активность соединения</translation>
    </message>
    <message>
        <source>Connection author</source>
        <translation>Автор соединения</translation>
    </message>
    <message>
        <source>Connection lifetime</source>
        <translation>Время жизни соединения</translation>
    </message>
    <message>
        <source>InConnection abonent connect state</source>
        <translation>Состояние подключения абонента в соединении</translation>
    </message>
    <message>
        <source>InConnection abonent operation mode</source>
        <translation>Режим работы абонента в соединении</translation>
    </message>
    <message>
        <source>InConnection abonent role</source>
        <translation>Роль абонента в соединении</translation>
    </message>
    <message>
        <source>InConnection abonent slot</source>
        <translation>Слот абонента в соединении</translation>
    </message>
    <message>
        <source>InConnection abonent lifetime</source>
        <translation>Время жизни абонента в соединении</translation>
    </message>
    <message>
        <source>InConnection abonent partner name</source>
        <translation>Имя партнёра абонента в соединении</translation>
    </message>
    <message>
        <source>InConnection channel mic gain</source>
        <translation>Усиление микрофона канала в соединении</translation>
    </message>
    <message>
        <source>InConnection channel speaker gain</source>
        <translation>Усиление динамика канала в соединении</translation>
    </message>
    <message>
        <source>Server operation state</source>
        <translation>Рабочее состояние сервера</translation>
    </message>
    <message>
        <source>VoIP</source>
        <translation>IP-телефония</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Аудио</translation>
    </message>
    <message>
        <source>Min Delay</source>
        <translation>Мин. задержка</translation>
    </message>
    <message>
        <source>Narrow Band (4 kHz)</source>
        <translation>Узкая полоса (4 кГц)</translation>
    </message>
    <message>
        <source>Medium Band (6 kHz)</source>
        <translation>Средняя полоса (6 кГц)</translation>
    </message>
    <message>
        <source>Wide Band (8 kHz)</source>
        <translation>Широкая полоса (8 кГц)</translation>
    </message>
    <message>
        <source>Super-wide Band (12kHz)</source>
        <translation>Сверхширокая полоса (12 кГц)</translation>
    </message>
    <message>
        <source>Full Band (20kHz)</source>
        <translation>Полная полоса (20 кГц)</translation>
    </message>
    <message>
        <source>Flashing screen</source>
        <translation>Мигание экрана</translation>
    </message>
    <message>
        <source>Flashing icon</source>
        <translation>Мигание значка</translation>
    </message>
    <message>
        <source>Conference</source>
        <translation>Конференция</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Вход в систему</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Выход из системы</translation>
    </message>
    <message>
        <source>User creation</source>
        <translation>Создание пользователя</translation>
    </message>
    <message>
        <source>User deletion</source>
        <translation>Удаление пользователя</translation>
    </message>
    <message>
        <source>User role change</source>
        <translation>Смена роли пользователя</translation>
    </message>
    <message>
        <source>User name change</source>
        <translation>Смена имени пользователя</translation>
    </message>
    <message>
        <source>User password change</source>
        <translation>Смена пароля пользователя</translation>
    </message>
    <message>
        <source>0 Errors only</source>
        <translation>0 Только ошибки</translation>
    </message>
    <message>
        <source>1 Objects threads</source>
        <translation>1 Объекты и потоки</translation>
    </message>
    <message>
        <source>2 Connection status</source>
        <translation>2 Состояние соединений</translation>
    </message>
    <message>
        <source>3 Statistics</source>
        <translation>3 Статистика</translation>
    </message>
    <message>
        <source>4 Process details</source>
        <translation>4 Подробности работы</translation>
    </message>
    <message>
        <source>5 Everything</source>
        <translation>5 Всё</translation>
    </message>
    <message>
        <source>Ordinary</source>
        <translation>Обычное</translation>
    </message>
    <message>
        <source>Modal</source>
        <translation>Модальное</translation>
    </message>
    <message>
        <source>Always on top</source>
        <translation>Поверх всех окон</translation>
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
        <translation>Пользовательский</translation>
    </message>
</context>
</TS>
