// Writes a keyed archive with GNUstep's archiver: archive_writer xml|binary OUT
// The root dictionary holds strings, numbers, a date, data, an array with a shared member, a set, a counted
// set and an empty counted set; the test reads it back with our unarchiver.
#import <Foundation/Foundation.h>

int main(int argc, char **argv)
{
    NSAutoreleasePool *pool = [NSAutoreleasePool new];
    if (argc != 3) {
        fprintf(stderr, "usage: archive_writer xml|binary OUT\n");
        return 2;
    }
    NSMutableArray *shared = [NSMutableArray arrayWithObject: @"inner"];
    NSCountedSet *counted = [NSCountedSet set];
    [counted addObject: @"a"];
    [counted addObject: @"b"];
    [counted addObject: @"a"];
    [counted addObject: @"a"];
    const unsigned char bytes[] = {0x00, 0x01, 0x02, 0xff};
    NSMutableDictionary *root = [NSMutableDictionary dictionary];
    [root setObject: [NSString stringWithUTF8String: "Gr\xc3\xbc\xc3\x9f" "e, caf\xc3\xa9"] forKey: @"string"];
    [root setObject: [NSNumber numberWithInt: 42] forKey: @"integer"];
    [root setObject: [NSNumber numberWithInt: -7] forKey: @"negative"];
    [root setObject: [NSNumber numberWithDouble: 2.5] forKey: @"real"];
    [root setObject: [NSDate dateWithTimeIntervalSinceReferenceDate: 123456789.5] forKey: @"date"];
    [root setObject: [NSData dataWithBytes: bytes length: sizeof bytes] forKey: @"data"];
    [root setObject: [NSArray arrayWithObjects: shared, @"x", shared, nil] forKey: @"array"];
    [root setObject: [NSSet setWithObjects: @"p", @"q", nil] forKey: @"set"];
    [root setObject: counted forKey: @"counted"];
    [root setObject: [NSCountedSet set] forKey: @"emptyCounted"];

    NSMutableData *data = [NSMutableData data];
    NSKeyedArchiver *archiver = [[NSKeyedArchiver alloc] initForWritingWithMutableData: data];
    [archiver setOutputFormat: strcmp(argv[1], "xml") == 0 ? NSPropertyListXMLFormat_v1_0
                                                           : NSPropertyListBinaryFormat_v1_0];
    [archiver encodeObject: root forKey: @"root"];
    [archiver finishEncoding];
    [archiver release];
    if (![data writeToFile: [NSString stringWithUTF8String: argv[2]] atomically: YES]) {
        fprintf(stderr, "archive_writer: cannot write %s\n", argv[2]);
        return 1;
    }
    [pool release];
    return 0;
}
