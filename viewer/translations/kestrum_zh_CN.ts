<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>StartupErrors</name>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>cannot create the Tavelind store (class clsKestrum, %1): the class is not registered for this user.</source>
        <translation>无法创建Tavelind存储（类clsKestrum，%1）：当前用户未注册该类。</translation>
    </message>
    <message>
        <source>cannot create the Tavelind store (class clsKestrum, %1): the registered library could not be loaded or could not create the store (error %2).</source>
        <translation>无法创建Tavelind存储（类clsKestrum，%1）：已注册的库无法加载，或无法创建存储（错误 %2）。</translation>
    </message>
    <message>
        <source>The registry names the library %1 for the class.</source>
        <translation>注册表中该类对应的库为 %1。</translation>
    </message>
    <message>
        <source>The registry names the library %1 for the class; that file is missing.</source>
        <translation>注册表中该类对应的库为 %1，但该文件不存在。</translation>
    </message>
    <message>
        <source>The registration lives under $XDG_DATA_HOME (by default ~/.local/share). Register the library with</source>
        <translation>注册信息保存在 $XDG_DATA_HOME 下（默认为 ~/.local/share）。请用以下命令注册该库：</translation>
    </message>
    <message>
        <source>or build, register and start it from the source tree with</source>
        <translation>或者在源代码树中，用以下命令构建、注册并启动查看器：</translation>
    </message>
    <message>
        <source>run-time error at start: </source>
        <translation>启动时运行错误：</translation>
    </message>
</context>
<context>
    <name>StoreBrowser</name>
    <message numerus="yes">
        <source>%n type(s)</source>
        <translation>
            <numerusform>%n 个类型</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n object(s)</source>
        <translation>
            <numerusform>%n 个对象</numerusform>
        </translation>
    </message>
    <message>
        <source>no properties (count %1)</source>
        <translation>无属性（计数 %1）</translation>
    </message>
    <message numerus="yes">
        <source>%n property(s)</source>
        <translation>
            <numerusform>%n 个属性</numerusform>
        </translation>
    </message>
    <message>
        <source>
… (%1 characters: the pane below shows them all)</source>
        <translation>
…（共 %1 个字符：下方窗格显示全部内容）</translation>
    </message>
    <message numerus="yes">
        <source>… %n more element(s) not shown</source>
        <translation>
            <numerusform>… 另有 %n 个元素未显示</numerusform>
        </translation>
    </message>
    <message>
        <source>a property on the way holds a value that cannot be compared with the item (type mismatch, %1)</source>
        <translation>途经的某个属性所含的值无法与查找项比较（类型不匹配，%1）</translation>
    </message>
    <message>
        <source>◀ cursor</source>
        <translation>◀ 游标</translation>
    </message>
    <message>
        <source>%1 - Kestrum</source>
        <translation>%1 - Kestrum</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>种类</translation>
    </message>
    <message>
        <source>Copy Value</source>
        <translation>复制值</translation>
    </message>
    <message>
        <source>value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>String</source>
        <translation>字符串</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>数字</translation>
    </message>
    <message>
        <source>Boolean</source>
        <translation>布尔值</translation>
    </message>
    <message>
        <source>any property name</source>
        <translation>任意属性名</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>向下</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>向上</translation>
    </message>
    <message>
        <source>Find Next</source>
        <translation>查找下一个</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Search on from the object after the value that stopped it</source>
        <translation>从中止查找的值之后的对象继续查找</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>查找</translation>
    </message>
    <message>
        <source>in</source>
        <translation>于</translation>
    </message>
    <message>
        <source>Type %1</source>
        <translation>类型 %1</translation>
    </message>
    <message>
        <source>Object %1</source>
        <translation>对象 %1</translation>
    </message>
    <message>
        <source>Current object</source>
        <translation>当前对象</translation>
    </message>
    <message>
        <source>(in no type)</source>
        <translation>（不属于任何类型）</translation>
    </message>
    <message>
        <source>type %1, object %2</source>
        <translation>类型 %1，对象 %2</translation>
    </message>
    <message>
        <source>an object in no type</source>
        <translation>不属于任何类型的对象</translation>
    </message>
    <message>
        <source> (type %1)</source>
        <translation>（类型 %1）</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>%1, %2, %3. Cursor: %4.</source>
        <translation>%1，%2，%3。游标：%4。</translation>
    </message>
    <message>
        <source>The file changed but cannot be read: %1</source>
        <translation>文件已更改，但无法读取：%1</translation>
    </message>
    <message>
        <source>Reloaded: the file changed.</source>
        <translation>已重新加载：文件已更改。</translation>
    </message>
    <message>
        <source>A Boolean is True or False.</source>
        <translation>布尔值只能是 True 或 False。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a number.</source>
        <translation>“%1”不是数字。</translation>
    </message>
    <message>
        <source>The store&apos;s Search failed: </source>
        <translation>存储的 Search 失败：</translation>
    </message>
    <message>
        <source>The store&apos;s Search failed: it stopped at type %1, object %2, property %3 (%4, %5), a value it cannot compare with a %6 (type mismatch). Continue searches on from the next object.</source>
        <translation>存储的 Search 失败：它停在类型 %1、对象 %2、属性 %3（%4，%5），该值无法与%6比较（类型不匹配）。“继续”从下一个对象接着查找。</translation>
    </message>
    <message>
        <source>no name</source>
        <translation>无名称</translation>
    </message>
    <message>
        <source>Found in type %1, object %2, property %3.</source>
        <translation>在类型 %1、对象 %2、属性 %3 中找到。</translation>
    </message>
    <message>
        <source>Not found.</source>
        <translation>未找到。</translation>
    </message>
    <message>
        <source>No match above the selection; the next search starts at the end.</source>
        <translation>所选项之上没有匹配项；下次查找将从末尾开始。</translation>
    </message>
    <message>
        <source>No match below the selection; the next search starts at the beginning.</source>
        <translation>所选项之下没有匹配项；下次查找将从开头开始。</translation>
    </message>
    <message>
        <source>cannot show the store %1: %2</source>
        <translation>无法显示存储 %1：%2</translation>
    </message>
</context>
<context>
    <name>StoreFile</name>
    <message>
        <source>cannot open the store %1: %2</source>
        <translation>无法打开存储 %1：%2</translation>
    </message>
    <message>
        <source>there is no such file</source>
        <translation>没有这个文件</translation>
    </message>
    <message>
        <source>a folder of the path does not exist</source>
        <translation>路径中的某个文件夹不存在</translation>
    </message>
    <message>
        <source>the file may not be read, or it is a folder</source>
        <translation>无权读取该文件，或者它是一个文件夹</translation>
    </message>
    <message>
        <source>the file would pass the size limit</source>
        <translation>文件将超过大小限制</translation>
    </message>
    <message>
        <source>the file could not be read</source>
        <translation>无法读取该文件</translation>
    </message>
    <message>
        <source>the file could not be written</source>
        <translation>无法写入该文件</translation>
    </message>
    <message>
        <source>the file name cannot stand for a file</source>
        <translation>该文件名不能表示文件</translation>
    </message>
    <message>
        <source>the file is damaged or not a store</source>
        <translation>文件已损坏，或者不是存储文件</translation>
    </message>
    <message>
        <source>memory ran out</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>the store class clsKestrum is not registered</source>
        <translation>存储类 clsKestrum 未注册</translation>
    </message>
    <message>
        <source>the registered library cannot load stores</source>
        <translation>已注册的库无法加载存储</translation>
    </message>
    <message>
        <source>error %1</source>
        <translation>错误 %1</translation>
    </message>
</context>
<context>
    <name>StoreSnapshot</name>
    <message>
        <source>%1 To %2</source>
        <translation>%1 至 %2</translation>
    </message>
    <message>
        <source>Nothing</source>
        <translation>空对象</translation>
    </message>
    <message>
        <source>Error %1</source>
        <translation>错误 %1</translation>
    </message>
    <message>
        <source>(null string)</source>
        <translation>（空字符串指针）</translation>
    </message>
    <message>
        <source>Array of %1</source>
        <translation>%1数组</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>未赋值</translation>
    </message>
    <message>
        <source>Null</source>
        <translation>空值</translation>
    </message>
    <message>
        <source>Integer</source>
        <translation>整型</translation>
    </message>
    <message>
        <source>Long</source>
        <translation>长整型</translation>
    </message>
    <message>
        <source>Single</source>
        <translation>单精度型</translation>
    </message>
    <message>
        <source>Double</source>
        <translation>双精度型</translation>
    </message>
    <message>
        <source>Currency</source>
        <translation>货币型</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期型</translation>
    </message>
    <message>
        <source>String</source>
        <translation>字符串</translation>
    </message>
    <message>
        <source>Object</source>
        <translation>对象</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误值</translation>
    </message>
    <message>
        <source>Boolean</source>
        <translation>布尔型</translation>
    </message>
    <message>
        <source>Variant</source>
        <translation>变体型</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知接口</translation>
    </message>
    <message>
        <source>Decimal</source>
        <translation>十进制型</translation>
    </message>
    <message>
        <source>SByte</source>
        <translation>有符号字节型</translation>
    </message>
    <message>
        <source>Byte</source>
        <translation>字节型</translation>
    </message>
    <message>
        <source>UInteger</source>
        <translation>无符号整型</translation>
    </message>
    <message>
        <source>ULong</source>
        <translation>无符号长整型</translation>
    </message>
    <message>
        <source>LongLong</source>
        <translation>64 位整型</translation>
    </message>
    <message>
        <source>ULongLong</source>
        <translation>无符号 64 位整型</translation>
    </message>
    <message>
        <source>Int</source>
        <translation>机器整型</translation>
    </message>
    <message>
        <source>UInt</source>
        <translation>无符号机器整型</translation>
    </message>
    <message>
        <source>kind %1</source>
        <translation>种类 %1</translation>
    </message>
    <message>
        <source>object (type %1, object %2)</source>
        <translation>对象（类型 %1，对象 %2）</translation>
    </message>
</context>
<context>
    <name>kestrum</name>
    <message>
        <source>Shows Tavelind&apos;s reference documentation, and saved stores.</source>
        <translation>显示Tavelind的参考文档和已保存的存储。</translation>
    </message>
    <message>
        <source>A saved store to show, read-only.</source>
        <translation>要以只读方式显示的已保存存储。</translation>
    </message>
    <message>
        <source>run-time error: </source>
        <translation>运行时错误：</translation>
    </message>
</context>
<context>
    <name>kestrum::frmclsKestrum</name>
    <message>
        <source>Open a store</source>
        <translation>打开存储</translation>
    </message>
    <message>
        <source>Stores (*.tvs);;All files (*)</source>
        <translation>存储文件 (*.tvs);;所有文件 (*)</translation>
    </message>
</context>
</TS>
