/*
 * Holds the reference text of two catalogues in one constant table and writes one of them into a
 * store through the library's own interfaces. Each row is one property, addressed by type, object
 * and property numbers that start at 1, and the rows of an entry lie together in ascending order.
 * FillCatalogue walks the table once: a row with property 1 creates the object, and its type when
 * needed, and sizes it with EntryPropertyCount. Each row of the chosen catalogue then sets its
 * name and value on the store's current object. That object links the rows, so table order
 * matters.
 */
#include "catalogue.h"

#include "automation_support.h"
#include "tavelind/faults.h"

namespace kestrum {

namespace {

// Texts are exact to the code unit: full-width punctuation and inner runs of
// spaces are part of the documentation. The codes' meanings are the fault table's.
constexpr CatalogueRow kRows[] = {
    {Catalogue::kStore, 1, 1, 1, u"属性名称", u"TypeCount属性"},
    {Catalogue::kStore, 1, 1, 2, u"数据类型", u"Integer型"},
    {Catalogue::kStore, 1, 1, 3, u"接口", u"public，R（只读）"},
    {Catalogue::kStore, 1, 1, 4, u"功能", u"返回对象类别数"},
    {Catalogue::kStore, 1, 2, 1, u"属性名称", u"CurrentTypeIndex属性"},
    {Catalogue::kStore, 1, 2, 2, u"数据类型", u"Integer型"},
    {Catalogue::kStore, 1, 2, 3, u"接口", u"public，R（只读）"},
    {Catalogue::kStore, 1, 2, 4, u"功能", u"返回当前对象类型索引号，指示当前指向哪种对象类型"},
    {Catalogue::kStore, 1, 3, 1, u"属性名称", u"CurrentTypeObjectsCount属性"},
    {Catalogue::kStore, 1, 3, 2, u"数据类型", u"Integer型"},
    {Catalogue::kStore, 1, 3, 3, u"接口", u"public，R（只读）"},
    {Catalogue::kStore, 1, 3, 4, u"功能", u"返回当前对象类型所包含的对象数"},
    {Catalogue::kStore, 1, 4, 1, u"属性名称", u"CurrentObjectIndex属性"},
    {Catalogue::kStore, 1, 4, 2, u"数据类型", u"Integer型"},
    {Catalogue::kStore, 1, 4, 3, u"接口", u"public，R（只读）"},
    {Catalogue::kStore, 1, 4, 4, u"功能", u"返回指定对象类型中当前对象索引"},
    {Catalogue::kStore, 1, 5, 1, u"属性名称", u"ErrorCode属性"},
    {Catalogue::kStore, 1, 5, 2, u"数据类型", u"byte型"},
    {Catalogue::kStore, 1, 5, 3, u"接口", u"public，R（只读）"},
    {Catalogue::kStore, 1, 5, 4, u"功能", u"返回错误代码，指示发生错误的原因"},
    {Catalogue::kStore, 1, 5, 5, u"错误ID（0x01）", tavelind::FaultMeaning(tavelind::Fault::kAddTypeFirst)},
    {Catalogue::kStore, 1, 5, 6, u"错误ID（0x02）", tavelind::FaultMeaning(tavelind::Fault::kNoTypes)},
    {Catalogue::kStore, 1, 5, 7, u"错误ID（0x03）", tavelind::FaultMeaning(tavelind::Fault::kNoObjectToDelete)},
    {Catalogue::kStore, 1, 5, 8, u"错误ID（0x04）", tavelind::FaultMeaning(tavelind::Fault::kNoTypeToDelete)},
    {Catalogue::kStore, 1, 5, 9, u"错误ID（0x05）", tavelind::FaultMeaning(tavelind::Fault::kPropertyCountNotPositive)},
    {Catalogue::kStore, 1, 5, 10, u"错误ID（0x06）", tavelind::FaultMeaning(tavelind::Fault::kSetValueUncounted)},
    {Catalogue::kStore, 1, 5, 11, u"错误ID（0x07）", tavelind::FaultMeaning(tavelind::Fault::kGetValueUncounted)},
    {Catalogue::kStore, 1, 5, 12, u"错误ID（0x08）", tavelind::FaultMeaning(tavelind::Fault::kSetNameUncounted)},
    {Catalogue::kStore, 1, 5, 13, u"错误ID（0x09）", tavelind::FaultMeaning(tavelind::Fault::kGetNameUncounted)},
    {Catalogue::kStore, 1, 5, 14, u"错误ID（0x0A）", tavelind::FaultMeaning(tavelind::Fault::kBadPointToNothing)},
    {Catalogue::kStore, 1, 5, 15, u"错误ID（0x0B）", tavelind::FaultMeaning(tavelind::Fault::kTypeIsEmpty)},
    {Catalogue::kStore, 1, 5, 16, u"错误ID（0x0C）", tavelind::FaultMeaning(tavelind::Fault::kNoCurrentObject)},
    {Catalogue::kStore, 1, 5, 17, u"错误ID（0x0D）", tavelind::FaultMeaning(tavelind::Fault::kBadDirection)},
    {Catalogue::kStore, 1, 5, 18, u"错误ID（0x0E）", tavelind::FaultMeaning(tavelind::Fault::kBadOption)},
    {Catalogue::kStore, 1, 6, 1, u"属性名称", u"clsObject属性"},
    {Catalogue::kStore, 1, 6, 2, u"数据类型", u"clsObject类"},
    {Catalogue::kStore, 1, 6, 3, u"接口", u"public，R/W（可读可写）"},
    {Catalogue::kStore, 1, 6, 4, u"功能", u"返回或设置当前对象属性接口，指示当前对象的各要素，详细说明见clsObject类"},
    {Catalogue::kStore, 1, 7, 1, u"属性名称", u"ObjectsTypeCollection属性"},
    {Catalogue::kStore, 1, 7, 2, u"数据类型", u"Collection型"},
    {Catalogue::kStore, 1, 7, 3, u"接口", u"Private，R/W（可读可写）"},
    {Catalogue::kStore, 1, 7, 4, u"功能", u"存储对象类别/对象，为所有对象的集合。通过clsKestrum类提供的方法实现对ObjectsTypeCollection属性的访问"},
    {Catalogue::kStore, 2, 1, 1, u"方法名称", u"AddNew方法"},
    {Catalogue::kStore, 2, 1, 2, u"接口类型", u"public"},
    {Catalogue::kStore, 2, 1, 3, u"接口原型", u"AddNew(Optional ByVal TypeIndex As Integer, Optional ByVal ObjectIndex As Integer)"},
    {Catalogue::kStore, 2, 1, 4, u"参数1（对象类型索引TypeIndex）", u"Integer型，可选参数"},
    {Catalogue::kStore, 2, 1, 5, u"参数2（对象索引ObjectIndex）", u"Integer型，可选参数"},
    {Catalogue::kStore, 2, 1, 6, u"返回值", u"Boolean型，执行成功返回True，否则返回False"},
    {Catalogue::kStore, 2, 1, 7, u"功能", u"添加类型或对象。添加对象时，执行后当前对象指向新对象。添加新类型时，执行后仅指向该类型（空）索引"},
    {Catalogue::kStore, 2, 1, 8, u"示例说明", u"n1、n2大于最大允许数或小于0等效为n1、n2等于最大允许数；0等效为缺省参数"},
    {Catalogue::kStore, 2, 1, 9, u"示例1", u"AddNew 0，0        在最后添加对象类型"},
    {Catalogue::kStore, 2, 1, 10, u"示例2", u"AddNew 0，n2       在最后一个类型里添加索引为n2的新对象"},
    {Catalogue::kStore, 2, 1, 11, u"示例3", u"AddNew n1，0       添加索引为n1的新类型"},
    {Catalogue::kStore, 2, 1, 12, u"示例4", u"AddNew n1，n2      在索引为n1的类型里添加索引为n2的新对象"},
    {Catalogue::kStore, 2, 2, 1, u"方法名称", u"Delete方法"},
    {Catalogue::kStore, 2, 2, 2, u"接口类型", u"public"},
    {Catalogue::kStore, 2, 2, 3, u"接口原型", u"Delete(Optional ByVal TypeIndex As Integer, Optional ByVal ObjectIndex As Integer)"},
    {Catalogue::kStore, 2, 2, 4, u"参数1（对象类型索引TypeIndex）", u"Integer型，可选参数"},
    {Catalogue::kStore, 2, 2, 5, u"参数2（对象索引ObjectIndex）", u"Integer型，可选参数"},
    {Catalogue::kStore, 2, 2, 6, u"返回值", u"Boolean型，执行成功返回True，否则返回False"},
    {Catalogue::kStore, 2, 2, 7, u"功能", u"删除类型或对象。执行后取消当前对象指向"},
    {Catalogue::kStore, 2, 2, 8, u"示例说明", u"n1、n2大于最大允许数或小于0等效为n1、n2等于最大允许数；0等效为缺省参数"},
    {Catalogue::kStore, 2, 2, 9, u"示例1", u"Delete 0，0        删除最后一个类型并删除该类型的所有对象"},
    {Catalogue::kStore, 2, 2, 10, u"示例2", u"Delete 0，n2       在最后一个类型中删除索引为n2的对象"},
    {Catalogue::kStore, 2, 2, 11, u"示例3", u"Delete n1，0       删除索引为n1的类型并删除该类型的所有对象"},
    {Catalogue::kStore, 2, 2, 12, u"示例4", u"Delete n1，n2      在索引为n1的类型里删除索引为n2的对象"},
    {Catalogue::kStore, 2, 3, 1, u"方法名称", u"Choose方法"},
    {Catalogue::kStore, 2, 3, 2, u"接口类型", u"public"},
    {Catalogue::kStore, 2, 3, 3, u"接口原型", u"Choose (Optional ByVal TypeIndex As Integer, Optional ByVal ObjectIndex As Integer, Optional ByVal PointToNothing As Variant)"},
    {Catalogue::kStore, 2, 3, 4, u"参数1（对象类型索引TypeIndex）", u"Integer型，可选参数"},
    {Catalogue::kStore, 2, 3, 5, u"参数2（对象索引ObjectIndex）", u"Integer型，可选参数"},
    {Catalogue::kStore, 2, 3, 6, u"参数3（指向参数PointToNothing）", u"Variant型，可选参数。参数值为Null时，取消当前对象指向。缺省时可进行对象指向选择。"},
    {Catalogue::kStore, 2, 3, 7, u"返回值", u"Boolean型，执行成功返回True，否则返回False"},
    {Catalogue::kStore, 2, 3, 8, u"功能", u"当前对象指向选择，执行后当前对象指向所选择的对象或取消当前对象指向"},
    {Catalogue::kStore, 2, 3, 9, u"示例说明", u"n1、n2大于最大允许数或小于0等效为n1、n2等于最大允许数；0等效为缺省参数"},
    {Catalogue::kStore, 2, 3, 10, u"示例1", u"Choose 0，0      指向最后一个对象类型中的最后一个对象"},
    {Catalogue::kStore, 2, 3, 11, u"示例2", u"Choose 0，n2     指向最后一个对象类型中的索引号为n2的对象"},
    {Catalogue::kStore, 2, 3, 12, u"示例3", u"Choose n1，0     指向索引号n1对象类型中的最后一个对象"},
    {Catalogue::kStore, 2, 3, 13, u"示例4", u"Choose n1，n2    指向索引号n1对象类型中的索引号为n2的对象"},
    {Catalogue::kStore, 2, 3, 14, u"示例5", u"Choose x，x，Null 取消当前对象指向"},
    {Catalogue::kStore, 2, 4, 1, u"方法名称", u"Search方法"},
    {Catalogue::kStore, 2, 4, 2, u"接口类型", u"public"},
    {Catalogue::kStore, 2, 4, 3, u"接口原型", u"Search(ByVal ObjectMatchedItem As Variant, Optional ByVal ObjectItem As String, Optional ByVal StartTypeIndex As Integer, Optional ByVal StartObjectIndex As Integer, Optional ByVal StartPropertyIndex As Integer, Optional ByVal Direction As String, Optional ByVal SecondObjectMatchedItem As Variant, Optional ByVal SecondObjectItem As String, Optional ByVal ThirdObjectMatchedItem As Variant, Optional ByVal ThirdObjectItem As String)"},
    {Catalogue::kStore, 2, 4, 4, u"参数1（搜索匹配项ObjectMatchedItem）", u"Variant型，必要参数"},
    {Catalogue::kStore, 2, 4, 5, u"参数2（搜索区域对象属性项ObjectItem）", u"String型，可选参数。缺省时，搜索区域范围为对象全部属性"},
    {Catalogue::kStore, 2, 4, 6, u"参数3（对象类型起始搜索索引号StartTypeIndex）", u"Integer型，可选参数。缺省或小于等于0等效为1"},
    {Catalogue::kStore, 2, 4, 7, u"参数4（对象起始搜索索引号StartObjectIndex）", u"Integer型，可选参数。缺省或小于等于0等效为1"},
    {Catalogue::kStore, 2, 4, 8, u"参数5（对象属性起始搜索索引号StartPropertyIndex）", u"Integer型，可选参数。缺省或小于等于0等效为1"},
    {Catalogue::kStore, 2, 4, 9, u"参数6（搜索方向Direction）", u"String型，可选参数，“Up”为向上搜索（从最后1个对象类型中的最后1个对象的最后一个属性开始搜索）。“Down”或缺省时为向下搜索"},
    {Catalogue::kStore, 2, 4, 10, u"参数7（第二搜索匹配项SecondObjectMatchedItem）", u"Variant型，可选参数"},
    {Catalogue::kStore, 2, 4, 11, u"参数8（第二搜索区域范围SecondObjectItem）", u"String型，可选参数"},
    {Catalogue::kStore, 2, 4, 12, u"参数9（第三搜索匹配项ThirdObjectMatchedItem）", u"Variant型，可选参数"},
    {Catalogue::kStore, 2, 4, 13, u"参数10（第三搜索区域范围ThirdObjectItem）", u"String型，可选参数"},
    {Catalogue::kStore, 2, 4, 14, u"返回值", u"Integer型。返回匹配项对应的属性索引值，0为没有匹配对象"},
    {Catalogue::kStore, 2, 4, 15, u"功能", u"搜索对象，执行后当前对象指向搜索到的匹配对象同时返回匹配项对应的属性索引值，若没有搜索到匹配对象则取消当前对象指向同时返回0"},
    {Catalogue::kStore, 2, 5, 1, u"方法名称", u"Copy方法"},
    {Catalogue::kStore, 2, 5, 2, u"接口类型", u"public"},
    {Catalogue::kStore, 2, 5, 3, u"接口原型", u"Copy(Optional ByVal SourceTypeIndex As Integer, Optional ByVal SourceObjectIndex As Integer, Optional ByVal TargetTypeIndex As Integer, Optional ByVal TargetObjectIndex As Integer, Optional ByVal CopyOption As String)"},
    {Catalogue::kStore, 2, 5, 4, u"参数1（源对象类型索引SourceTypeIndex）", u"Integer型，可选参数"},
    {Catalogue::kStore, 2, 5, 5, u"参数2（源对象索引SourceObjectIndex）", u"Integer型，可选参数"},
    {Catalogue::kStore, 2, 5, 6, u"参数3（目标对象类型索引TargetTypeIndex）", u"Integer型，可选参数"},
    {Catalogue::kStore, 2, 5, 7, u"参数4（目标对象索引TargetObjectIndex）", u"Integer型，可选参数"},
    {Catalogue::kStore, 2, 5, 8, u"参数5（复制控制选项CopyOption）", u"String型，可选参数。“OnlyTypeIndex”或缺省时为复制对象类型。“OnlyObjectIndex”为复制对象（在相同的对象类型中）"},
    {Catalogue::kStore, 2, 5, 9, u"返回值", u"Boolean型，执行成功返回True，否则返回False"},
    {Catalogue::kStore, 2, 5, 10, u"功能", u"复制对象类型或对象。执行后当前对象指向源对象"},
    {Catalogue::kStore, 2, 5, 11, u"示例说明", u"n、n1大于最大允许数或小于0等效为n、n1等于最大允许数； n2大于（最大允许数＋1）或小于0等效为n2等于（最大允许数＋1）；x为任意值；0等效为缺省参数"},
    {Catalogue::kStore, 2, 5, 12, u"示例1", u"Copy 0，x，0，x，“OnlyTypeIndex”     复制最后1个对象类型到最末端"},
    {Catalogue::kStore, 2, 5, 13, u"示例2", u"Copy 0，x，n2，x，“OnlyTypeIndex”    复制最后1个对象类型到第n2位置"},
    {Catalogue::kStore, 2, 5, 14, u"示例3", u"Copy n1，x，n2，x，“OnlyTypeIndex”   复制第n1个对象类型到第n2位置"},
    {Catalogue::kStore, 2, 5, 15, u"示例4", u"Copy n1，x，0，x，“OnlyTypeIndex”    复制第n1个对象类型到最末端"},
    {Catalogue::kStore, 2, 5, 16, u"示例5", u"Copy 0，0，x，n2，“OnlyObjectIndex”  复制最后1个对象类型的最后1个对象到第n2位置"},
    {Catalogue::kStore, 2, 5, 17, u"示例6", u"Copy 0，n1，x，n2，“OnlyObjectIndex” 复制最后1个对象类型的第n1个对象到第n2位置"},
    {Catalogue::kStore, 2, 5, 18, u"示例7", u"Copy 0，0，x，0，“OnlyObjectIndex”   复制最后1个对象类型的最后1个对象到最末端"},
    {Catalogue::kStore, 2, 5, 19, u"示例8", u"Copy 0，n1，x，0，“OnlyObjectIndex”  复制最后1个对象类型的第n1个对象到最末端"},
    {Catalogue::kStore, 2, 5, 20, u"示例9", u"Copy n，0，x，n2，“OnlyObjectIndex”  复制第n个对象类型的最后1个对象到第n2位置"},
    {Catalogue::kStore, 2, 5, 21, u"示例10", u"Copy n，n1，x，n2，“OnlyObjectIndex” 复制第n个对象类型的第n1个对象到第n2位置"},
    {Catalogue::kStore, 2, 5, 22, u"示例11", u"Copy n，0，x，0，“OnlyObjectIndex”   复制第n个对象类型的最后1个对象到最末端"},
    {Catalogue::kStore, 2, 5, 23, u"示例12", u"Copy n，n1，x，0，“OnlyObjectIndex”  复制第n个对象类型的第n1个对象到最末端"},
    {Catalogue::kStore, 2, 6, 1, u"方法名称", u"Move方法"},
    {Catalogue::kStore, 2, 6, 2, u"接口类型", u"public"},
    {Catalogue::kStore, 2, 6, 3, u"接口原型", u"Move(Optional ByVal SourceTypeIndex As Integer, Optional ByVal SourceObjectIndex As Integer, Optional ByVal TargetTypeIndex As Integer, Optional ByVal TargetObjectIndex As Integer, Optional ByVal MoveOption As String)"},
    {Catalogue::kStore, 2, 6, 4, u"参数1（源对象类型索引SourceTypeIndex）", u"Integer型，可选参数"},
    {Catalogue::kStore, 2, 6, 5, u"参数2（源对象索引SourceObjectIndex）", u"Integer型，可选参数"},
    {Catalogue::kStore, 2, 6, 6, u"参数3（目标对象类型索引TargetTypeIndex）", u"Integer型，可选参数"},
    {Catalogue::kStore, 2, 6, 7, u"参数4（目标对象索引TargetObjectIndex）", u"Integer型，可选参数"},
    {Catalogue::kStore, 2, 6, 8, u"参数5（移动控制选项MoveOption）", u"String型，可选参数。“OnlyTypeIndex”或缺省时为移动对象类型。“OnlyObjectIndex”为移动对象（在相同的对象类型中）"},
    {Catalogue::kStore, 2, 6, 9, u"返回值", u"Boolean型，执行成功返回True，否则返回False"},
    {Catalogue::kStore, 2, 6, 10, u"功能", u"移动对象类型或对象。执行后当前对象指向目标对象"},
    {Catalogue::kStore, 2, 6, 11, u"示例说明", u"n、n1大于最大允许数或小于0等效为n、n1等于最大允许数； n2大于最大允许数或小于0等效为n2等于最大允许数；x为任意值；0等效为缺省参数"},
    {Catalogue::kStore, 2, 6, 12, u"示例1", u"Move 0，x，0，x，“OnlyTypeIndex”     移动最后1个对象类型到最末端"},
    {Catalogue::kStore, 2, 6, 13, u"示例2", u"Move 0，x，n2，x，“OnlyTypeIndex”    移动最后1个对象类型到第n2位置"},
    {Catalogue::kStore, 2, 6, 14, u"示例3", u"Move n1，x，n2，x，“OnlyTypeIndex”   移动第n1个对象类型到第n2位置"},
    {Catalogue::kStore, 2, 6, 15, u"示例4", u"Move n1，x，0，x，“OnlyTypeIndex”    移动第n1个对象类型到最末端"},
    {Catalogue::kStore, 2, 6, 16, u"示例5", u"Move 0，0，x，n2，“OnlyObjectIndex”  移动最后1个对象类型的最后1个对象到第n2位置"},
    {Catalogue::kStore, 2, 6, 17, u"示例6", u"Move 0，n1，x，n2，“OnlyObjectIndex” 移动最后1个对象类型的第n1个对象到第n2位置"},
    {Catalogue::kStore, 2, 6, 18, u"示例7", u"Move 0，0，x，0，“OnlyObjectIndex”   移动最后1个对象类型的最后1个对象到最末端"},
    {Catalogue::kStore, 2, 6, 19, u"示例8", u"Move 0，n1，x，0，“OnlyObjectIndex”  移动最后1个对象类型的第n1个对象到最末端"},
    {Catalogue::kStore, 2, 6, 20, u"示例9", u"Move n，0，x，n2，“OnlyObjectIndex”  移动第n个对象类型的最后1个对象到第n2位置"},
    {Catalogue::kStore, 2, 6, 21, u"示例10", u"Move n，n1，x，n2，“OnlyObjectIndex” 移动第n个对象类型的第n1个对象到第n2位置"},
    {Catalogue::kStore, 2, 6, 22, u"示例11", u"Move n，0，x，0，“OnlyObjectIndex”   移动第n个对象类型的最后1个对象到最末端"},
    {Catalogue::kStore, 2, 6, 23, u"示例12", u"Move n，n1，x，0，“OnlyObjectIndex”  移动第n个对象类型的第n1个对象到最末端"},
    {Catalogue::kObject, 1, 1, 1, u"属性名称", u"CurrentObjectPropertyCount属性"},
    {Catalogue::kObject, 1, 1, 2, u"数据类型", u"Integer型"},
    {Catalogue::kObject, 1, 1, 3, u"接口", u"public，R/W（可读可写）"},
    {Catalogue::kObject, 1, 1, 4, u"功能", u"返回或设置当前对象属性参数项数，改变属性值会自动调用私有方法AddPropertyToCollection向私有属性CurrentObjectProperty写入指定项数的属性参数"},
    {Catalogue::kObject, 1, 2, 1, u"属性名称", u"CurrentObjectProperty属性"},
    {Catalogue::kObject, 1, 2, 2, u"数据类型", u"Collection型"},
    {Catalogue::kObject, 1, 2, 3, u"接口", u"Private，R/W（可读可写）"},
    {Catalogue::kObject, 1, 2, 4, u"功能", u"返回或设置当前对象属性参数，为当前对象的所有属性参数的集合"},
    {Catalogue::kObject, 2, 1, 1, u"方法名称", u"SetPropertyName方法"},
    {Catalogue::kObject, 2, 1, 2, u"接口类型", u"public"},
    {Catalogue::kObject, 2, 1, 3, u"接口原型", u"SetPropertyName(ByVal PropertyNameValue As String, Optional ByVal PropertyIndex As Integer)"},
    {Catalogue::kObject, 2, 1, 4, u"参数1（属性参数名称值PropertyNameValue）", u"String型，必要参数"},
    {Catalogue::kObject, 2, 1, 5, u"参数2（属性参数索引值PropertyIndex）", u"Integer型，可选参数。该值缺省或小于等于0或大于属性参数项数时等效为最后一个属性参数索引值"},
    {Catalogue::kObject, 2, 1, 6, u"返回值", u"无"},
    {Catalogue::kObject, 2, 1, 7, u"功能", u"对索引值为PropertyIndex的属性参数进行名称设置，设置值为PropertyNameValue"},
    {Catalogue::kObject, 2, 2, 1, u"方法名称", u"SetPropertyValue方法"},
    {Catalogue::kObject, 2, 2, 2, u"接口类型", u"public"},
    {Catalogue::kObject, 2, 2, 3, u"接口原型", u"SetPropertyValue(ByVal PropertyValue As Variant, Optional ByVal PropertyIndex As Integer)"},
    {Catalogue::kObject, 2, 2, 4, u"参数1（属性参数值PropertyValue）", u"Variant型，必要参数"},
    {Catalogue::kObject, 2, 2, 5, u"参数2（属性参数索引值PropertyIndex）", u"Integer型，可选参数。该值缺省或小于等于0或大于属性参数项数时等效为最后一个属性参数索引值"},
    {Catalogue::kObject, 2, 2, 6, u"返回值", u"无"},
    {Catalogue::kObject, 2, 2, 7, u"功能", u"对索引值为PropertyIndex的属性参数进行参数值设置，设置值为PropertyValue"},
    {Catalogue::kObject, 2, 3, 1, u"方法名称", u"GetPropertyName方法"},
    {Catalogue::kObject, 2, 3, 2, u"接口类型", u"public"},
    {Catalogue::kObject, 2, 3, 3, u"接口原型", u"GetPropertyName(Optional ByVal PropertyIndex As Integer)"},
    {Catalogue::kObject, 2, 3, 4, u"参数1（属性参数索引值PropertyIndex）", u"Integer型，可选参数。该值缺省或小于等于0或大于属性参数项数时等效为最后一个属性参数索引值"},
    {Catalogue::kObject, 2, 3, 5, u"返回值", u"String型，返回属性参数名称"},
    {Catalogue::kObject, 2, 3, 6, u"功能", u"根据索引值PropertyIndex获取属性参数名称"},
    {Catalogue::kObject, 2, 4, 1, u"方法名称", u"GetPropertyValue方法"},
    {Catalogue::kObject, 2, 4, 2, u"接口类型", u"public"},
    {Catalogue::kObject, 2, 4, 3, u"接口原型", u"GetPropertyValue(Optional ByVal PropertyIndex As Integer)"},
    {Catalogue::kObject, 2, 4, 4, u"参数1（属性参数索引值PropertyIndex）", u"Integer型，可选参数。该值缺省或小于等于0或大于属性参数项数时等效为最后一个属性参数索引值"},
    {Catalogue::kObject, 2, 4, 5, u"返回值", u"Variant型，返回属性参数值"},
    {Catalogue::kObject, 2, 4, 6, u"功能", u"根据索引值PropertyIndex获取属性参数值"},
    {Catalogue::kObject, 2, 5, 1, u"方法名称", u"AddPropertyToCollection方法"},
    {Catalogue::kObject, 2, 5, 2, u"接口类型", u"Private"},
    {Catalogue::kObject, 2, 5, 3, u"接口原型", u"AddPropertyToCollection(ByVal PropertyCount As Integer)"},
    {Catalogue::kObject, 2, 5, 4, u"参数1（属性参数项数PropertyCount）", u"Integer型，必要参数，该值应大于0"},
    {Catalogue::kObject, 2, 5, 5, u"返回值", u"无"},
    {Catalogue::kObject, 2, 5, 6, u"功能", u"根据PropertyCount值添加属性参数，PropertyCount值由CurrentObjectPropertyCount属性传递，每改变一次CurrentObjectPropertyCount都会删除原有的属性参数，此后需要执行SetPropertyValue方法和SetPropertyName方法对属性参数进行重新设置"},
};

}  // namespace

// The view covers both catalogues, 181 rows in all: the 141 of kStore come first, then the 40 of
// kObject. kRows has static storage, so the span stays valid for the whole run. A caller that
// wants one catalogue filters by the catalogue field, as FillCatalogue does.
std::span<const CatalogueRow> CatalogueRows() { return kRows; }

// Counts the rows from first to the end of its entry. That equals the entry's property count only
// when first is the row with property 1; from a later row it gives just the remainder. For the
// entry at index 16, which is type 1 and object 5 of kStore, the scan stops at index 34 and the
// result is 18.
int16_t EntryPropertyCount(std::span<const CatalogueRow> rows, std::size_t first) {
  // Read ahead of the loop's bound test, so first must be below rows.size() and the span must not
  // be empty.
  const CatalogueRow& head = rows[first];
  // Starting at first itself lets the head row match its own fields, so the result is at least 1.
  std::size_t end = first;
  // The size test comes first because the last entry has no row after it: from index 175 the scan
  // stops at 181 and the count is 6. Three fields are compared because both catalogues number
  // their types from 1 and object numbers start again in each type.
  while (end < rows.size() && rows[end].catalogue == head.catalogue &&
         rows[end].type == head.type && rows[end].object == head.object)
    ++end;
  // Narrowed to the 16-bit integer that is handed to the property count setter. The longest
  // entries, Copy and Move, have 23 rows each, far below the limit of 32767.
  return static_cast<int16_t>(end - first);
}

// Makes one AddNew call per type and one per entry: 15 for kStore, with 2 types and 13 entries,
// and 9 for kObject, with 2 types and 7 entries. Nothing is cleared first, so a second call on the
// same store runs the same additions again. A failing status throws AutomationError out of the
// loop, and what was written before it is not rolled back. The store pointer must not be null.
void FillCatalogue(Catalogue which, _clsKestrum* store) {
  const std::span<const CatalogueRow> rows = CatalogueRows();
  VARIANT_BOOL ignored = VARIANT_FALSE;
  // The index runs through the whole table, both catalogues, because EntryPropertyCount needs a
  // position in this same span. The rows must be taken in ascending order, since names and values
  // go to whichever object is current at that moment.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CatalogueRow& row = rows[i];
    // Rows of the other catalogue are passed over without ending the loop: for kObject the first
    // 141 rows are skipped before anything is added.
    if (row.catalogue != which) continue;
    // An entry needs exactly one row with property 1, and it must come first; otherwise its rows
    // would land on the object of the entry before. For type 1, object 1 both additions below run,
    // AddNew(1, 0) for the type and then AddNew(1, 1) for the object. For type 1, object 2 only
    // AddNew(1, 2) runs.
    if (row.property == 1) {
      // The first row of an entry: a new type before the type's first entry,
      // then the entry's object with room for all its properties.
      if (row.object == 1) Check(store->AddNew(row.type, 0, &ignored), "clsKestrum.AddNew");
      // The table's own text for AddNew explains the arguments: an object index of 0 counts as
      // omitted and adds a type, after which only the empty type is selected, while a positive
      // index adds an object and makes it current. So the type must be added before this call, and
      // this call must come before CurrentObject is used for the entry.
      Check(store->AddNew(row.type, row.object, &ignored), "clsKestrum.AddNew");
      // Must precede the names and values and happen once per entry: by the table's text for
      // CurrentObjectPropertyCount, each change of the count deletes the properties held so far.
      // That is why the full count is worked out from the rows ahead instead of growing the object
      // row by row.
      Check(CurrentObject(store)->put_CurrentObjectPropertyCount(EntryPropertyCount(rows, i)),
            "clsObject.CurrentObjectPropertyCount");
    }
    // The setter is given a BSTR, so the row's constant text is copied into one that this guard
    // owns. It is freed at the end of each pass, also when a Check below throws.
    const automation::UniqueBstr name(row.name);
    // The index must lie within the count set for the entry. By the table's text, an index of 0 or
    // less, or above the count, means the last property, so a gap in the numbering would not fail
    // but overwrite. Four rows numbered 1, 2, 4 and 5 would give a count of 4: row 5 would replace
    // what row 4 wrote, and property 3 would stay unset.
    Check(CurrentObject(store)->SetPropertyName(name.get(), row.property),
          "clsObject.SetPropertyName");
    // SetPropertyValue takes a Variant, so the text is wrapped as a string value. The guard keeps
    // ownership and lends the value for the length of the call.
    const automation::UniqueVariant value = automation::UniqueVariant::String(row.value);
    // The same index as for the name keeps the pair in one property: the fifth row of the
    // ErrorCode entry puts both its label and its FaultMeaning text at property 5 of object 5 in
    // type 1. The current object is asked for again, and it is still the same one because no
    // AddNew lies between the two calls.
    Check(CurrentObject(store)->SetPropertyValue(value.get(), row.property),
          "clsObject.SetPropertyValue");
  }
}

}  // namespace kestrum
